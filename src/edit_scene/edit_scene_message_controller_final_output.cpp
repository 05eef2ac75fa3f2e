// Final output: the component's picture becomes the working image and goes to the host;
// the original preview shows the working image without the component's output.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "algorithms/extension_methold.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "components/i_edit_component_control.h"
#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/vesk_logger.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"

namespace VeskEditEngine::Message {

// Renders the final picture at the size of the working image, updates the working image from it,
// and leaves the report to the host to a task at the end of the frame. Only the exact text "1"
// also saves a history step.
void EditSceneMessageController::RequestFinalRenderedTexture(std::string_view value) {
  const bool record = value == "1";
  if (finalRenderedTextureTemp) {
    // Replaced before it was reported: its report finds a newer request and does nothing.
    finalRenderedTextureTemp->Release();
    finalRenderedTextureTemp.reset();
  }
  // The earlier picture is already gone here, so if this throws, a report still waiting for it
  // finds no picture and ends quietly.
  if (!CurrentTexture) throw std::runtime_error("RequestFinalRenderedTexture: there is no working image");

  auto dest = std::make_unique<vesk::RenderTexture>(CurrentTexture->width(), CurrentTexture->height(), 0,
                                                    vesk::RenderTextureFormat::ARGB32);
  dest->name = "FinalRenderedTexture";
  if (!dest->Create()) throw std::runtime_error("RequestFinalRenderedTexture: the final picture cannot be made");
  dest->DiscardContents();
  finalRenderedTextureTemp = std::move(dest);
  // Marks this request as the newest. With two requests in one frame, the first report wakes with
  // serial 1, sees 2 and stops, and only the second picture is reported.
  const uint64_t serial = ++finalRenderSerial_;
  vesk::RenderTexture* picture = finalRenderedTextureTemp.get();

  // True means the component has drawn into picture. A picture still of the working image's size
  // is copied back into it; one of another size goes through the source texture setter with its
  // longer side, 4000 for 3000 by 4000. Without a component, or when it declines, the host gets a
  // plain copy of the working image.
  if (components_.active() && components_.active()->OnRequestFinalRenderedTexture(CurrentTexture.get(), picture)) {
    if (picture->width() == CurrentTexture->width() && picture->height() == CurrentTexture->height()) {
      vesk::Graphics::Blit(picture, CurrentTexture.get());
      vesk::Graphics::Flush();
    } else {
      SetEditMainSourceTextureWithAndroid(picture, false, std::max(picture->width(), picture->height()), 0);
    }
  } else {
    vesk::Graphics::Blit(CurrentTexture.get(), picture);
  }

  // Started after the working image has been brought up to date, and before the report task.
  if (record) {
    VeskLogger::Log("开始保存主历史记录纹理");
    StartControllerTask("SaveFileToStep", SaveFileToStep(true));
  }
  StartControllerTask("ReportForFinal", ReportForFinal(serial));
}

vesk::Task EditSceneMessageController::ReportForFinal(uint64_t serial) {
  // Taken before the wait and tested first after it, so that no member is read once the session is
  // over.
  std::weak_ptr<char> session = Session();
  co_await vesk::WaitForEndOfFrame{};
  if (session.expired() || serial != finalRenderSerial_ || !finalRenderedTextureTemp) co_return;
  ReportForFinalWithAndroid(finalRenderedTextureTemp.get());
  finalRenderedTextureTemp.reset();
}

// Reports a screen-sized copy when the picture is much larger than the screen, otherwise the
// picture itself. If no temporary texture can be had, the pointer stays null and the full picture
// is reported. Both textures are released only after the host call returns, so the id names a live
// texture during that call.
void EditSceneMessageController::ReportForFinalWithAndroid(vesk::RenderTexture* tex) {
  if (!tex) return;
  if (_tempScreenSizeTexture) {
    vesk::RenderTexture::ReleaseTemporary(_tempScreenSizeTexture);
    _tempScreenSizeTexture = nullptr;
  }
  if (NeedMakeScreenSizeTexture(*tex)) {
    VeskLogger::Log("FinalTexture-MakeScreenSizeTexture");
    _tempScreenSizeTexture = MakeScreenSizeTextureFromSource(*tex);
  }
  if (_tempScreenSizeTexture) {
    CallEditNativeAPI::OnEditCurrentTextureUpdate(static_cast<int32_t>(_tempScreenSizeTexture->nativeTextureId()),
                                                  _tempScreenSizeTexture->width(), _tempScreenSizeTexture->height());
  } else {
    VeskLogger::Log("FinalTexture-UseRawTexture");
    CallEditNativeAPI::OnEditCurrentTextureUpdate(static_cast<int32_t>(tex->nativeTextureId()), tex->width(),
                                                  tex->height());
  }
  tex->Release();
  if (_tempScreenSizeTexture) {
    vesk::RenderTexture::ReleaseTemporary(_tempScreenSizeTexture);
    _tempScreenSizeTexture = nullptr;
  }
}

bool EditSceneMessageController::NeedMakeScreenSizeTexture(const vesk::Texture& source) const {
  // Before any viewport there is no screen to fit into.
  if (!(ScreenSize.x >= 1 && ScreenSize.y >= 1)) return false;
  // A 1080 by 2400 screen sets the limit at 3,888,000 pixels: 2000 by 4000 is scaled down, 1440 by
  // 2560 is not. Multiplying as double keeps large sizes from overflowing int.
  return double(source.width()) * source.height() > 1.5 * double(ScreenSize.x) * double(ScreenSize.y);
}

// Fits the source inside the screen at its own aspect ratio. On 1080 by 2400 (ratio 0.45), a 2000
// by 4000 source has ratio 0.5 and becomes 1080 by 2160, while 1000 by 4000 has 0.25 and becomes
// 600 by 2400. The screen sides must not be zero, which NeedMakeScreenSizeTexture checks
// beforehand. The caller must give the result back with ReleaseTemporary, and it may be null.
vesk::RenderTexture* EditSceneMessageController::MakeScreenSizeTextureFromSource(vesk::Texture& source) {
  const float r = static_cast<float>(source.width()) / static_cast<float>(source.height());
  vesk::Vector2 size = r < ScreenSize.x / ScreenSize.y ? vesk::Vector2{ScreenSize.y * r, ScreenSize.y}
                                                       : vesk::Vector2{ScreenSize.x, ScreenSize.x * (1 / r)};
  const int width = std::max(1, static_cast<int>(std::ceil(size.x)));
  const int height = std::max(1, static_cast<int>(std::ceil(size.y)));
  vesk::RenderTexture* copy = vesk::RenderTexture::GetTemporary(width, height, 0);
  if (copy) vesk::Graphics::Blit(&source, copy);
  return copy;
}

void EditSceneMessageController::ShowOriginalTexture(std::string_view str) {
  const bool isShow = Common::ExtensionMethold::intValue(str) == 1;
  StartControllerTask("ShowOriginalTexture", ShowOriginalTextureTask(isShow));
}

// Waits for the end of the frame, then fits the viewport to the picture about to be shown, since
// the original and the working image can differ in size. The current offset and scale are passed
// along unchanged, so the user's view is kept, and the quads are switched last.
vesk::Task EditSceneMessageController::ShowOriginalTextureTask(bool isShow) {
  std::weak_ptr<char> session = Session();
  co_await vesk::WaitForEndOfFrame{};
  if (session.expired()) co_return;
  vesk::Vector2 size;
  if (isShow) {
    size = {static_cast<float>(orgTextureSize.x), static_cast<float>(orgTextureSize.y)};
  } else if (CurrentTexture) {
    size = {static_cast<float>(CurrentTexture->width()), static_cast<float>(CurrentTexture->height())};
  }
  UpdateTavoEditCameraViewPort(size, currentCanvasOffset, currentCanvasScale, 0, Common::Ease::OutCubic);
  if (backgroundController) backgroundController->ShowOriginalTexture(isShow);
}

}  // namespace VeskEditEngine::Message
