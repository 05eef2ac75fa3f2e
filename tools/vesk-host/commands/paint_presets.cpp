/*
 * Holds the table of ready brushes and looks them up by name. Each text is a row of key=value
 * fields separated by "|", with commas between the file names of resourceChildPath.
 */
#include "commands/paint_presets.h"

namespace vesk::host {

const std::vector<PaintPreset>& PaintPresets() {
  // Both statics are built on the first call and live until the program ends, so the returned
  // reference stays valid. The folder must come first, as the table's texts are joined from it.
  static const std::string b = VESK_EXAMPLE_BRUSHES;
  static const std::vector<PaintPreset> presets = {
      {"multi", "brushSourceType=10|resourceFolderPath=" + b + "/oil|resourceChildPath=bristle_0.png,bristle_1.png"},
      {"oil", "brushSourceType=11|resourceFolderPath=" + b + "/oil|resourceChildPath=bristle_0.png,bristle_1.png"},
      {"pastose", "brushSourceType=12|resourceFolderPath=" + b +
                      "/pastose|resourceChildPath=stamp_0.png,alpha_0.png,stamp_1.png,alpha_1.png"},
      {"pastose_old", "brushSourceType=13|resourceFolderPath=" + b +
                          "/pastose/|resourceChildPath=stamp_0.png,alpha_0.png,stamp_1.png,alpha_1.png"},
      {"line", "brushSourceType=101|brushColor=e02020|resourceFolderPath=line"},
      {"dash", "brushSourceType=102|brushColor=ffffff|paintIntervalRatio=0.1|resourceFolderPath=dash"},
      {"ink", "brushSourceType=103|brushColor=1e3cff|resourceFolderPath=ink"},
      {"mosaic", "brushSourceType=104|brushDefaultEffectIntensity=1|resourceFolderPath=mosaic"},
      {"texture", "brushSourceType=105|brushBlendMode=3|resourceFolderPath=" + b +
                      "/texture|resourceChildPath=stripes.png"},
      {"sprites", "brushSourceType=106|enableRotate=0|paintIntervalRatio=1|resourceFolderPath=" + b +
                      "/sprites|resourceChildPath=star.png,heart.png,dot.png"},
      {"pen", "brushSourceType=107|brushColor=202080|autoAdjustPaintInterval=1|paintIntervalRatio=0.1|"
              "resourceFolderPath=" + b + "/pen|resourceChildPath=nib.png"},
  };
  return presets;
}

// Compares whole names, case included: "oil" is found, "Oil" is not. The result is a copy, so the
// caller may change it without touching the table.
std::optional<std::string> PaintPresetBrush(const std::string& name) {
  for (const PaintPreset& preset : PaintPresets()) {
    if (preset.name == name) return preset.brush;
  }
  return std::nullopt;
}

}  // namespace vesk::host
