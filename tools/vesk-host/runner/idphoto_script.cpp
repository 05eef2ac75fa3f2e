/*
 * Composes the texts that drive one engine session, purely from its arguments and without touching
 * files or the engine. A script runs in order: opening, then settings, then mask, save and exit.
 * The settings text is built in one place and used both for the first rendering and for the final
 * save, so the two agree. Paths go in unescaped, which is why FitsSessionTexts exists to test them
 * beforehand.
 */
#include "runner/idphoto_script.h"

#include <algorithm>
#include <charconv>

namespace vesk::host {
namespace {

// to_chars ignores the locale, so the decimal sign stays a point; a comma would split the value
// into two fields. It writes the shortest form that reads back the same, such as 0.2 for 0.2f.
std::string Number(float value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

std::string Background(const IdPhotoOptions& options) {
  return std::to_string(options.backgroundMode) + "," + options.color1 + "," + options.color2;
}

// "name,value|name,value".
std::string NamedValues(const std::vector<std::pair<std::string, float>>& values) {
  std::string list;
  for (const auto& [name, value] : values) list += (list.empty() ? "" : "|") + name + "," + Number(value);
  return list;
}

}  // namespace

std::string RetouchList(const IdPhotoOptions& options) { return NamedValues(options.retouch); }

std::string RenderingParams(const IdPhotoOptions& options) {
  // Makeup and reshaping only when asked for.
  const std::string makeup = options.makeup.empty() ? "" : Number(options.makeupStrength) + "|" + options.makeup;
  // Empty sections keep their "#", since a section is known by its position. The default options
  // give "mopi,0.5|meibai,0.2###1,FFFFFF,FFFFFF".
  return RetouchList(options) + "#" + makeup + "#" + NamedValues(options.reshape) + "#" + Background(options);
}

std::string FinalTextureRequest(const IdPhotoOptions& options, const std::string& savePath, bool brushMask) {
  // No sticker.
  return "0#" + savePath + "#" + RenderingParams(options) + "##" + (brushMask ? "1" : "0");
}

// An empty path fails too. "my photo.png" fails for its blank, which would end the word in the
// script.
bool FitsSessionTexts(const std::string& path) {
  return !path.empty() && path.find_first_of(",#| \t\r\n") == std::string::npos;
}

std::string IdPhotoOpeningScript(const IdPhotoOptions& options, const std::string& photo) {
  // Both forms fill the same four fields, texture id, width, height and path: an upload leaves the
  // path empty, a file sets the other three to 0.
  const std::string source = photo.empty() ? "$TEXTURE_ID,$TEXTURE_W,$TEXTURE_H," : "0,0,0," + photo;
  return "# The session of one vesk-host idphoto job.\n"
         "faces auto\n"
         "send EditEngineLaunch\n"
         "send SetEditSourceTexture " + source + ",0," + std::to_string(options.maxSize) + "\n"
         "await editUpdateFaceData " + std::to_string(kIdPhotoAwaitFrames) + "\n";
}

std::string IdPhotoPreparedScript(const IdPhotoOptions& options) {
  // A style may still be loading when this answer is due, so makeup raises the wait from 120 to
  // 2400 frames.
  const int styleFrames = options.makeup.empty() ? kIdPhotoAwaitFrames : kIdPhotoMakeupAwaitFrames;
  return "await tavoEditComponentPrepared " + std::to_string(kIdPhotoAwaitFrames) + "\n" +
         "send SetRenderingParams " + RenderingParams(options) + "\n" +
         "await reportInitRendererComplete " + std::to_string(styleFrames) + "\n";
}

std::string IdPhotoEditScript(const IdPhotoOptions& options, const IdPhotoSessionFiles& files) {
  std::string script;
  if (files.mask.empty()) {
    // No face: the engine heard none and shows the photo unedited.
    script += "frames 5\n";
  } else {
    // The longer of the two waits applies: 900 frames without makeup, 2400 with it.
    const int saveFrames = std::max(kIdPhotoSaveAwaitFrames, options.makeup.empty() ? 0 : kIdPhotoMakeupAwaitFrames);
    // The strokes go in as they stand, between the mask they correct and the save that has to show
    // them. They must end with a line break, or the save request would join their last line. The
    // brush flag follows from the same text, so it is 1 exactly when strokes are present.
    script += "send SetBackgroundMaskTexture " + files.mask + "," + std::to_string(files.maskSize.width) + "," +
              std::to_string(files.maskSize.height) + "," + std::to_string(options.enhance) + "\n" +
              files.maskStrokes +
              "send RequestFinalTexture " + FinalTextureRequest(options, files.save, !files.maskStrokes.empty()) + "\n" +
              "await onEditImagedSavedSuccess " + std::to_string(saveFrames) + "\n";
  }
  script += "send EditEngineExit\nframes 1\n";
  return script;
}

// The empty mask is tested here and again in IdPhotoEditScript, and both must agree: without a
// face the settings part is left out along with the save.
std::string IdPhotoScript(const IdPhotoOptions& options, const IdPhotoSessionFiles& files) {
  return IdPhotoOpeningScript(options, files.photo) + (files.mask.empty() ? "" : IdPhotoPreparedScript(options)) +
         IdPhotoEditScript(options, files);
}

}  // namespace vesk::host
