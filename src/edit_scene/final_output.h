#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/graphics/render_target_scope.h"
#include "platform/runtime/task.h"

namespace vesk {
class Texture;
}

namespace VeskEditEngine::Message {

struct EditSceneParts;

// The final picture: the component's result becomes the working image and its texture id
// goes to the host (scaled down to about the screen when much larger); and the original
// preview, which shows the working image without the component's output.
class FinalOutput {
 public:
  explicit FinalOutput(EditSceneParts& parts);
  ~FinalOutput();
  FinalOutput(const FinalOutput&) = delete;
  FinalOutput& operator=(const FinalOutput&) = delete;

  // Host messages.
  void RequestFinalRenderedTexture(std::string_view value);
  void ShowOriginalTexture(std::string_view str);

  // The last final picture until it has been reported; what the main history records.
  vesk::RenderTexture* finalRenderedTextureTemp() const { return finalRenderedTextureTemp_.get(); }
  // Whether a pooled screen-size copy of a final picture is still held.
  bool holdsScreenSizeCopy() const { return static_cast<bool>(_tempScreenSizeTexture); }
  // Drops the final picture and any screen-size copy.
  void Release();

 private:
  vesk::Task ShowOriginalTextureTask(bool isShow);
  // Reports the final picture of request `serial` at the end of the frame, unless a later
  // request has replaced it.
  vesk::Task ReportForFinal(uint64_t serial);
  void ReportForFinalWithAndroid(vesk::RenderTexture* tex);
  bool NeedMakeScreenSizeTexture(const vesk::Texture& source) const;
  // A pooled copy of `source` that fits the screen.
  vesk::TemporaryRenderTexture MakeScreenSizeTextureFromSource(vesk::Texture& source);

  EditSceneParts& parts_;
  vesk::TemporaryRenderTexture _tempScreenSizeTexture;  // screen-size copy of a final picture
  std::unique_ptr<vesk::RenderTexture> finalRenderedTextureTemp_;
  // Serial of the latest final render request; a report of an older one does nothing.
  uint64_t finalRenderSerial_ = 0;
};

}  // namespace VeskEditEngine::Message
