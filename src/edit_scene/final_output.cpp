/*
 * Makes the active component's output the new working image and reports it to the host as a
 * texture id. RequestFinalRenderedTexture produces the picture at once, may start a history save,
 * and leaves the report to a task at the end of the frame. Each new picture gets the next serial
 * number, and a report task carrying an older number does nothing. ShowOriginalTexture is a
 * separate path that switches the view between the original and the edited picture and refits the
 * viewport to the one shown.
 */
#include "edit_scene/final_output.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "algorithms/extension_methold.h"
#include "components/edit_component_host.h"
#include "components/i_edit_component_control.h"
#include "edit_scene/canvas_view.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_parts.h"
#include "edit_scene/main_history.h"
#include "edit_scene/source_intake.h"
#include "host_bridge/call_edit_native_api.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Message {

FinalOutput::FinalOutput(EditSceneParts& parts) : parts_(parts) {}

FinalOutput::~FinalOutput() = default;

// The serial is left alone: a report still waiting finds no picture and ends.
void FinalOutput::Release() {
  if (finalRenderedTextureTemp_) {
    finalRenderedTextureTemp_->Release();
    finalRenderedTextureTemp_.reset();
  }
  _tempScreenSizeTexture.reset();
}

// Only the exact value "1" asks for a history record. A missing working image throws, and by then
// the previous unreported picture has already been dropped.
void FinalOutput::RequestFinalRenderedTexture(std::string_view value) {
  const bool record = value == "1";
  if (finalRenderedTextureTemp_) {
    // Replaced before it was reported: its report finds a newer request and does nothing.
    finalRenderedTextureTemp_->Release();
    finalRenderedTextureTemp_.reset();
  }
  SourceIntake& source = *parts_.source;
  vesk::RenderTexture* working = source.CurrentTexture();
  if (!working) throw std::runtime_error("RequestFinalRenderedTexture: there is no working image");

  auto dest =
      std::make_unique<vesk::RenderTexture>(working->width(), working->height(), 0, vesk::RenderTextureFormat::ARGB32);
  dest->name = "FinalRenderedTexture";
  if (!dest->Create()) throw std::runtime_error("RequestFinalRenderedTexture: the final picture cannot be made");
  dest->DiscardContents();
  finalRenderedTextureTemp_ = std::move(dest);
  const uint64_t serial = ++finalRenderSerial_;
  vesk::RenderTexture* picture = finalRenderedTextureTemp_.get();

  Common::IEditComponentControl* component = parts_.components->active();
  // True means the component has put its result into the picture, possibly at a different size.
  // Otherwise the working image is passed on unchanged.
  if (component && component->OnRequestFinalRenderedTexture(working, picture)) {
    if (picture->width() == working->width() && picture->height() == working->height()) {
      // At equal size the pixels are copied back, so the working texture object stays the same for
      // whoever holds it. A resized result, say 800 x 1000 cut from 2000 x 1000, goes through the
      // source intake with its longer side, 1000.
      vesk::Graphics::Blit(picture, working);
      vesk::Graphics::Flush();
    } else {
      source.SetEditMainSourceTextureWithAndroid(picture, false, std::max(picture->width(), picture->height()), 0);
    }
  } else {
    vesk::Graphics::Blit(working, picture);
  }

  if (record) {
    VeskLogger::Log("开始保存主历史记录纹理");
    // Started ahead of the report task, which releases the picture that the history records.
    StartSceneTask("SaveFileToStep", parts_.history->SaveFileToStep(true));
  }
  StartSceneTask("ReportForFinal", ReportForFinal(serial));
}

vesk::Task FinalOutput::ReportForFinal(uint64_t serial) {
  std::weak_ptr<char> session = parts_.session.Token();
  co_await vesk::WaitForEndOfFrame{};
  // After the wait the session may be over, a newer request may have replaced the picture, or
  // Release may have dropped it.
  if (session.expired() || serial != finalRenderSerial_ || !finalRenderedTextureTemp_) co_return;
  ReportForFinalWithAndroid(finalRenderedTextureTemp_.get());
  finalRenderedTextureTemp_.reset();
}

// The texture and its pooled copy are released right after the host call, so the id is good only
// while that call runs.
void FinalOutput::ReportForFinalWithAndroid(vesk::RenderTexture* tex) {
  if (!tex) return;
  _tempScreenSizeTexture.reset();
  if (NeedMakeScreenSizeTexture(*tex)) {
    VeskLogger::Log("FinalTexture-MakeScreenSizeTexture");
    _tempScreenSizeTexture = MakeScreenSizeTextureFromSource(*tex);
  }
  // If the pool could not supply a copy, this is empty and the full-size picture is reported
  // instead.
  if (_tempScreenSizeTexture) {
    CallEditNativeAPI::OnEditCurrentTextureUpdate(static_cast<int32_t>(_tempScreenSizeTexture->nativeTextureId()),
                                                  _tempScreenSizeTexture->width(), _tempScreenSizeTexture->height());
  } else {
    VeskLogger::Log("FinalTexture-UseRawTexture");
    CallEditNativeAPI::OnEditCurrentTextureUpdate(static_cast<int32_t>(tex->nativeTextureId()), tex->width(),
                                                  tex->height());
  }
  tex->Release();
  _tempScreenSizeTexture.reset();
}

bool FinalOutput::NeedMakeScreenSizeTexture(const vesk::Texture& source) const {
  const vesk::Vector2 screen = parts_.canvas->ScreenSize();
  // Before any viewport there is no screen to fit into.
  if (!(screen.x >= 1 && screen.y >= 1)) return false;
  // Doubles keep large areas from overflowing int. A 1080 x 2400 screen has a limit of 3,888,000
  // pixels, so 2000 x 2000 is scaled down and 1900 x 2000 is not.
  return double(source.width()) * source.height() > 1.5 * double(screen.x) * double(screen.y);
}

vesk::TemporaryRenderTexture FinalOutput::MakeScreenSizeTextureFromSource(vesk::Texture& source) {
  const vesk::Vector2 screen = parts_.canvas->ScreenSize();
  const float r = static_cast<float>(source.width()) / static_cast<float>(source.height());
  // The side that reaches the screen edge first decides the scale. On a 1080 x 2400 screen, a 4000
  // x 2000 source has ratio 2 against 0.45, so it takes the full width and becomes 1080 x 540.
  vesk::Vector2 size =
      r < screen.x / screen.y ? vesk::Vector2{screen.y * r, screen.y} : vesk::Vector2{screen.x, screen.x * (1 / r)};
  // Rounded up and held to at least one pixel, so a very narrow picture still gives a usable
  // texture.
  const int width = std::max(1, static_cast<int>(std::ceil(size.x)));
  const int height = std::max(1, static_cast<int>(std::ceil(size.y)));
  vesk::TemporaryRenderTexture copy(width, height);
  if (copy) vesk::Graphics::Blit(&source, copy.get());
  return copy;
}

void FinalOutput::ShowOriginalTexture(std::string_view str) {
  // Any number other than 1 switches back to the edited picture.
  const bool isShow = Common::ExtensionMethold::intValue(str) == 1;
  StartSceneTask("ShowOriginalTexture", ShowOriginalTextureTask(isShow));
}

vesk::Task FinalOutput::ShowOriginalTextureTask(bool isShow) {
  std::weak_ptr<char> session = parts_.session.Token();
  co_await vesk::WaitForEndOfFrame{};
  if (session.expired()) co_return;
  const SourceIntake& source = *parts_.source;
  // Stays zero when the edited picture is wanted but there is no working image.
  vesk::Vector2 size;
  if (isShow) {
    size = {static_cast<float>(source.orgTextureSize().x), static_cast<float>(source.orgTextureSize().y)};
  } else if (source.CurrentTexture()) {
    size = {static_cast<float>(source.CurrentTexture()->width()),
            static_cast<float>(source.CurrentTexture()->height())};
  }
  CanvasView& canvas = *parts_.canvas;
  // The two pictures can differ in size, so the viewport is refitted while the current offset and
  // scale are passed on unchanged.
  canvas.UpdateTavoEditCameraViewPort(size, canvas.currentCanvasOffset(), canvas.currentCanvasScale(), 0,
                                      Common::Ease::OutCubic);
  if (auto* background = parts_.scene.backgroundController) background->ShowOriginalTexture(isShow);
}

}  // namespace VeskEditEngine::Message
