// IDPhotoMain: the final image (render with parameters, save as PNG or JPEG) and the
// return to the preview.
#include <string>

#include "algorithms/edit_extension_methold.h"
#include "algorithms/extension_methold.h"
#include "algorithms/text_pieces.h"
#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/vesk_logger.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "reshaping/id_photo_deformation.h"
#include "id_photo/id_photo_main.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/file_system.h"
#include "platform/runtime/task_scheduler.h"

namespace VeskEditEngine::IDPhoto {

namespace EM = Common::ExtensionMethold;
using Common::TextPieces;

void IDPhotoMain::RenderBefore() {
  ClearCommands();
  if (SoftSkin) SoftSkin->Reset();
  if (FaceOptimize) FaceOptimize->Reset();
  if (Deformation) Deformation->Reset();
}

void IDPhotoMain::RequestFinalTexture(const std::string& args, bool isNeedCurrentTexture) {
  if (!hasPipeline()) {
    RequirePipeline("RequestFinalTexture");
    // The host waits for an answer to every save request.
    const std::string path = isNeedCurrentTexture ? args : args.substr(0, args.find('#'));
    CallEditNativeAPI::OnEditImagedSavedSuccess(path, false);
    return;
  }
  RenderBefore();
  if (isNeedCurrentTexture) {
    SaveFinalTexture(args);
    return;
  }
  const auto cut = Common::cutAtFirst(args, '#');
  if (!cut) throw Common::ParseError(args, "savePath#renderParameters", "no \"#\" after the save path");
  std::string savePath(cut->first);
  RenderWithParameters(cut->second, [this, savePath] {
    StartOwnedTask("IDPhotoMain.SaveFinalTexture", SaveAtEndOfFrame(savePath));
  });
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
  VeskLogger::Log("笔刷设置完成！");

  ChangeMakeup(std::string(sections.at(1)), [this, action = std::move(action)] {
    VeskLogger::Log("美妆设置完成！");
    isRepaintPhase1 = false;
    isRepaintPhase2 = false;
    RecordPhase1();
    RecordPhase2();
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
  if (commandBuffer) ClearCommands();
  SaveFinalTexture(savePath);
}

std::vector<uint8_t> IDPhotoMain::EncodeFinalTexture(bool png) {
  if (!OutputTexture) return {};
  vesk::RenderTexture* previous = vesk::RenderTexture::active();
  vesk::RenderTexture* t = vesk::RenderTexture::GetTemporary(OutputTexture->width(), OutputTexture->height());
  if (t == nullptr) return {};

  const int mode = ChangeBackground ? ChangeBackground->mode() : 0;
  vesk::Material& m = *finalAlphaTextureMaterial;
  m.SetMainTexture(OutputTexture.get());
  m.SetTexture("_OrgTex", InputTexture.get());
  // Before any person mask has arrived the whole picture counts as foreground.
  m.SetTexture("_MaskTex", maskPhotoOutputTexture ? static_cast<vesk::Texture*>(maskPhotoOutputTexture.get())
                                                  : whiteTexture_.get());
  m.SetTexture("_BurshMskTex", mode != 0 && brushEffectTexture ? static_cast<vesk::Texture*>(brushEffectTexture.get())
                                                               : blackTexture_.get());
  m.SetTexture("_StickerMskTex", TempTexture.get());
  vesk::Graphics::Blit(OutputTexture.get(), t, &m, 0);
  VeskLogger::Log("生成PNG同时修改透明通道图片.....");

  std::vector<uint8_t> bytes;
  if (std::unique_ptr<vesk::Texture2D> pixels = EditExtensionMethold::ToTexture2D(*t)) {
    bytes = png ? pixels->EncodeToPNG() : pixels->EncodeToJPG(kJpegQuality);
  }
  vesk::RenderTexture::SetActive(previous);
  vesk::RenderTexture::ReleaseTemporary(t);
  return bytes;
}

bool IDPhotoMain::SaveFinalTexture(const std::string& savePath) {
  const bool png = savePath.size() >= 4 && savePath.compare(savePath.size() - 4, 4, ".png") == 0;
  const std::vector<uint8_t> bytes = EncodeFinalTexture(png);
  bool success = false;
  if (bytes.empty()) {
    VeskLogger::LogError("IDPhotoMain: the final image could not be encoded: " + savePath);
  } else if (!vesk::FileSystem::WriteFile(savePath, bytes)) {
    VeskLogger::LogError("IDPhotoMain: the final image could not be written: " + savePath);
  } else {
    VeskLogger::Log("纹理存储成功，开始同步客户端OnEditImagedSavedSuccess");
    success = true;
  }
  CallEditNativeAPI::OnEditImagedSavedSuccess(savePath, success);
  return success;
}

}  // namespace VeskEditEngine::IDPhoto
