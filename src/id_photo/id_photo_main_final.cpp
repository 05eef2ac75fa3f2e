// IDPhotoMain: the final image (render with parameters, save as PNG or JPEG) and the
// return to the preview.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "algorithms/extension_methold.h"
#include "algorithms/text_pieces.h"
#include "host_bridge/call_edit_native_api.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_final_composite.h"
#include "id_photo/id_photo_main.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/read_back.h"
#include "platform/graphics/render_texture.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/log/log.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/task_scheduler.h"
#include "reshaping/id_photo_deformation.h"

namespace VeskEditEngine::IDPhoto {

namespace EM = Common::ExtensionMethold;
using Common::TextPieces;

namespace {

bool EndsWithPngExtension(const std::string& path) {
  constexpr std::string_view kPng = ".png";
  if (path.size() < kPng.size()) return false;
  return std::equal(kPng.begin(), kPng.end(), path.end() - kPng.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// One final picture on its way to the disk. Run() goes on the worker and touches only
// the platform log, the codecs and the file system (the file appears whole, by rename);
// Report() runs on the main thread once the file is there or has failed.
struct FinalPictureWrite {
  std::string path;
  vesk::Image pixels;
  bool png = false;
  bool written = false;

  void Run() {
    const std::vector<uint8_t> bytes = png ? vesk::EncodePng(pixels) : vesk::EncodeJpeg(pixels, IDPhotoMain::kJpegQuality);
    pixels = {};
    if (bytes.empty()) {
      vesk::log::error("IDPhotoMain: the final image could not be encoded: " + path);
    } else if (!vesk::FileSystem::WriteFile(path, bytes)) {
      vesk::log::error("IDPhotoMain: the final image could not be written: " + path);
    } else {
      written = true;
    }
  }

  void Report(bool ran) const {
    const bool success = written && ran;
    if (success) VeskLogger::Log("纹理存储成功，开始同步客户端OnEditImagedSavedSuccess");
    CallEditNativeAPI::OnEditImagedSavedSuccess(path, success);
  }
};

}  // namespace

void IDPhotoMain::RenderBefore() {
  commandBuffer->Clear();
  SoftSkin->Reset();
  FaceOptimize->Reset();
  if (Deformation) {
    Deformation->Reset();
    ReshapingChanged();
  }
}

void IDPhotoMain::RequestFinalTexture(const std::string& args, bool isNeedCurrentTexture) {
  // The host waits for an answer to every save request, also one that cannot be made.
  const std::string requestedPath = isNeedCurrentTexture ? args : args.substr(0, args.find('#'));
  if (!hasPipeline()) {
    RequirePipeline("RequestFinalTexture");
    CallEditNativeAPI::OnEditImagedSavedSuccess(requestedPath, false);
    return;
  }
  RenderBefore();
  if (isNeedCurrentTexture) {
    SaveFinalTexture(args);
    return;
  }
  try {
    const auto cut = Common::cutAtFirst(args, '#');
    if (!cut) throw Common::ParseError(args, "savePath#renderParameters", "no \"#\" after the save path");
    std::string savePath(cut->first);
    RenderWithParameters(cut->second, [this, savePath] {
      StartOwnedTask("IDPhotoMain.SaveFinalTexture", SaveAtEndOfFrame(savePath));
    });
  } catch (const Common::ParseError&) {
    // For example a "#" inside the path: the rest no longer parses as the parameters.
    CallEditNativeAPI::OnEditImagedSavedSuccess(requestedPath, false);
    throw;
  }
}

void IDPhotoMain::ResetToPreviewTexture(const std::string& args) {
  if (!RequirePipeline("ResetToPreviewTexture")) return;
  RenderBefore();
  RenderWithParameters(args, nullptr);
}

void IDPhotoMain::RenderWithParameters(std::string_view args, std::function<void()> action) {
  const TextPieces sections(args, '#');
  if (sections.count() < 6) {
    throw Common::ParseError(args, "softSkin#makeup#deformation#background#sticker#brush",
                             "fewer than six sections");
  }
  const char* labels[] = {"美颜：", "美妆：", "美型：", "背景：", "贴纸：", "笔刷："};
  for (size_t i = 0; i < 6; ++i) VeskLogger::Log(std::string(labels[i]) + std::string(sections.at(i)));

  ApplySoftSkinList(sections.at(0));
  VeskLogger::Log("美颜设置完成!");
  ApplyDeformationList(sections.at(2));
  VeskLogger::Log("美型设置完成!");
  ApplyBackground(sections.at(3));
  VeskLogger::Log("背景设置完成！");
  ApplySticker(sections.at(4));
  VeskLogger::Log("贴纸设置完成！");
  isShowBrushMask = EM::intValue(sections.at(5)) == 1;
  ShowBrushMaskInChain(isShowBrushMask);
  VeskLogger::Log("笔刷设置完成！");

  ChangeMakeup(std::string(sections.at(1)), [this, action = std::move(action)] {
    VeskLogger::Log("美妆设置完成！");
    isRepaintPhase1 = false;
    isRepaintPhase2 = false;
    RecordWholeChain();
    VeskLogger::Log("整体流程渲染完成！");
    if (action) action();
  });
}

vesk::Task IDPhotoMain::SaveAtEndOfFrame(std::string savePath) {
  const std::weak_ptr<char> alive = lifetime_;
  co_await vesk::WaitForEndOfFrame{};
  if (alive.expired()) {
    // The preparation ended before the frame; the host still waits for its answer.
    CallEditNativeAPI::OnEditImagedSavedSuccess(savePath, false);
    co_return;
  }
  // The recorded chain has run once at full size; the targets now hold the final image.
  if (commandBuffer) commandBuffer->Clear();
  SaveFinalTexture(savePath);
}

void IDPhotoMain::SaveFinalTexture(const std::string& savePath) {
  auto write = std::make_shared<FinalPictureWrite>();
  write->path = savePath;
  write->png = EndsWithPngExtension(savePath);

  if (vesk::RenderTexture* final = chain_.TargetOf(ChainImage::Final)) {
    if (!chain_.Holds(ChainImage::Final)) {
      // Nothing rendered yet: compose the picture as it stands (the composite is one blit),
      // from the corrected source when the chain has never drawn its output.
      if (!chain_.Holds(ChainImage::Output)) chain_.Fill(ChainImage::Output, orgTexture.get());
      vesk::CommandBuffer compose("IDPhoto.Final");
      chain_.RecordOnly(*finalComposite_, compose);
      vesk::Graphics::ExecuteCommandBuffer(compose);
    }
    VeskLogger::Log("生成PNG同时修改透明通道图片.....");
    write->pixels = vesk::ReadBackImage(*final);
  }
  if (write->pixels.empty()) {
    VeskLogger::LogError("IDPhotoMain: the final image could not be made: " + savePath);
    write->Report(false);
    return;
  }

  vesk::Runtime* runtime = vesk::Runtime::Current();
  const bool queued = runtime != nullptr && runtime->worker().Submit(
                                                savePath, [write] { write->Run(); },
                                                [write](bool ran) { write->Report(ran); }) != 0;
  if (!queued) {
    // No worker to hand it to: encode and write here.
    write->Run();
    write->Report(true);
  }
}

}  // namespace VeskEditEngine::IDPhoto
