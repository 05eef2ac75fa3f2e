// IDPhotoMain: the host's argument grammars and the operations that only change stage
// values and ask for a repaint.
#include <algorithm>
#include <cmath>
#include <string>

#include "algorithms/extension_methold.h"
#include "algorithms/text_pieces.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_main.h"
#include "id_photo/id_photo_makeup_stage.h"
#include "id_photo/id_photo_reshaping_stage.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "id_photo/soft_skin_enum_instance.h"
#include "makeup/id_photo_makeup.h"
#include "platform/log/vesk_logger.h"
#include "reshaping/id_photo_deformation.h"

namespace VeskEditEngine::IDPhoto {

namespace EM = Common::ExtensionMethold;
using Common::TextPieces;

namespace {

// Decides which of two stages owns a soft-skin setting: true sends it to FaceOptimize, false to
// SoftSkin. The default takes in any value not listed, so a new face-optimize setting has to be
// added here or RouteSoftSkin hands it to the other stage.
bool IsFaceOptimizeSetting(SoftSkinEnum e) {
  switch (e) {
    case SoftSkinEnum::ToothWhite:
    case SoftSkinEnum::SkinSpotRemove:
    case SoftSkinEnum::SkinRedRemove:
    case SoftSkinEnum::Youguang:
    case SoftSkinEnum::highLight:
    case SoftSkinEnum::ShadowLight:
    case SoftSkinEnum::EyeShapen:
    case SoftSkinEnum::Falingwen:
    case SoftSkinEnum::Yuweiwen:
    case SoftSkinEnum::Yandai:
    case SoftSkinEnum::Heiyanquan:
      return true;
    default:
      return false;
  }
}

// "name,value|name,value|...": empty entries skipped, pieces after the value ignored.
template <class Apply>
void ForEachNamedValue(std::string_view list, Apply apply) {
  // For "a,0.5||b,-2,x" apply runs twice, with ("a", 0.5) and ("b", -2): the empty entry between
  // the bars is skipped and the "x" is not read. Entries are applied in list order, so of two with
  // the same name the later one is set last.
  for (std::string_view entry : TextPieces(list, '|')) {
    if (entry.empty()) continue;
    const TextPieces pieces(entry, ',');
    const std::string_view name = pieces.at(0);
    const std::string_view valueText = pieces.at(1);
    apply(std::string(name), EM::floatValue(valueText));
  }
}

}  // namespace

// The stage values serve as bits of missingLogged_, so a slider that streams values for a missing
// stage writes one warning and not one per value. Each stage has its own bit: a makeup warning
// does not silence the one for reshaping.
void IDPhotoMain::LogMissingStage(MissingStage stage) {
  if (missingLogged_ & stage) return;
  missingLogged_ |= stage;
  switch (stage) {
    case kMissingMakeup:
      VeskLogger::LogWarning("IDPhotoMain: style makeup is not available in this build; makeup settings are ignored");
      break;
    case kMissingDeformation:
      VeskLogger::LogWarning(
          "IDPhotoMain: face reshaping is not available in this build; reshaping settings are ignored");
      break;
  }
}

// ---------------------------------------------------------------------------------------
// Grammars

void IDPhotoMain::RouteSoftSkin(std::string_view name, float value) {
  // Values outside -1 to 1 are clamped: 1.7 becomes 1 and -3 becomes -1. NaN needs its own test
  // below, because std::min(1.0f, NaN) returns its first argument and an empty value would turn
  // into full strength 1.
  const SoftSkinEnum e = SoftSkinEnumInstance::GetSoftEnumByName(name);
  // NaN (an empty value text) passes through unclamped.
  const float v = std::isnan(value) ? value : std::max(-1.0f, std::min(1.0f, value));
  // The stages are addressed by the enum's property string, not by the host's name, so the lookup
  // runs from name to enum to property.
  const std::string_view property = SoftSkinEnumInstance::GetSoftSkinStrByEnum(e);
  if (IsFaceOptimizeSetting(e)) {
    FaceOptimize->SetFaceOptimizeParames(property, v);
  } else {
    SoftSkin->SetSoftSkinValue(property, v);
  }
}

void IDPhotoMain::ApplySoftSkinList(std::string_view list) {
  ForEachNamedValue(list, [this](const std::string& name, float value) {
    VeskLogger::Log("DealSoftSkinParams,name:" + name + ",value:" + VeskLogger::TextOf(value));
    RouteSoftSkin(name, value);
  });
}

void IDPhotoMain::ApplyDeformationList(std::string_view list) {
  if (list.empty()) return;
  ForEachNamedValue(list, [this](const std::string& name, float value) {
    VeskLogger::Log("DealDeformationParames,name:" + name + ",value:" + VeskLogger::TextOf(value));
    SetDeformationValue(name, value);
  });
}

// Unlike the soft-skin values, these are passed on without a clamp. The value goes in before the
// stage is marked, so a later recording of the reshaping works with it. Without Deformation the
// setting is logged once and dropped.
void IDPhotoMain::SetDeformationValue(const std::string& name, float value) {
  if (!Deformation) {
    LogMissingStage(kMissingDeformation);
    return;
  }
  Deformation->SetDeformationValue(name, value);
  ReshapingChanged();
}

void IDPhotoMain::ReshapingChanged() {
  if (reshapingStage_) reshapingStage_->MarkChanged();
}

// Takes "mode,color1,color2". With mode 0 the colour pieces are not read and white is set for
// both, so "0" alone is a complete section; any other mode needs both colours.
void IDPhotoMain::ApplyBackground(std::string_view section) {
  const TextPieces pieces(section, ',');
  const int32_t mode = EM::intValue(pieces.at(0));
  if (mode != 0) {
    const vesk::Color color1 = EM::ColorValue(pieces.at(1));
    const vesk::Color color2 = EM::ColorValue(pieces.at(2));
    ChangeBackground->SetColorWithMode(mode, color1, color2);
  } else {
    ChangeBackground->SetColorWithMode(0, vesk::Color::white(), vesk::Color::white());
  }
}

// Takes "path,x,y,angle,scale". An empty section removes the sticker instead of leaving the
// present one, so a full set of parameters without a sticker yields a picture without one.
void IDPhotoMain::ApplySticker(std::string_view section) {
  if (section.empty()) {
    Sticker->CancelSticker();
    return;
  }
  const TextPieces pieces(section, ',');
  const std::string path(pieces.at(0));
  const vesk::Vector2 position{EM::floatValue(pieces.at(1)), EM::floatValue(pieces.at(2))};
  const float rotateAngle = EM::floatValue(pieces.at(3));
  const float scale = EM::floatValue(pieces.at(4));
  Sticker->SetSticker(path);
  Sticker->UpdateStickerTransformation(position, rotateAngle, scale);
}

void IDPhotoMain::ShowBrushMaskInChain(bool show) {
  if (ChangeBackground) ChangeBackground->SetShowBrushMask(show);
}

// Cuts at the first "|" only: "0.6|a|b" gives strength 0.6 and the config "a|b". The strength is
// handed to the completion instead of being set here, since the style may finish loading after
// this call has returned. A section with no "|" throws before the makeup is touched, and the
// completion then does not run.
void IDPhotoMain::ApplyMakeupSection(std::string_view section, std::function<void(float)> completion) {
  const auto cut = Common::cutAtFirst(section, '|');
  if (!cut) throw Common::ParseError(section, "makeup strength|style config", "no \"|\"");
  const float strength = EM::floatValue(cut->first);
  if (!Makeup) {
    // With no makeup stage a style config cannot load: it completes at once, like an
    // empty (cancelling) one.
    if (!cut->second.empty()) LogMissingStage(kMissingMakeup);
    completion(strength);
    return;
  }
  // An empty config after the bar means no style: the current one is cancelled and the completion
  // runs before this method returns.
  if (cut->second.empty()) {
    Makeup->CancelStyleMakeup();
    completion(strength);
    return;
  }
  // The completion is moved into the callback because the parameter itself is gone once this
  // method returns.
  Makeup->SetStyleMakeupInfos(std::string(cut->second),
                              [completion = std::move(completion), strength] { completion(strength); });
}

// Does both halves of a makeup change: the mark makes the stage draw again, and the flag asks for
// the repaint that runs it. The flag is set even without a makeup stage, so soft-skin and
// reshaping values set in the same call still reach the picture.
void IDPhotoMain::MakeupChanged() {
  if (makeupStage_) makeupStage_->MarkChanged();
  isRepaintPhase1 = true;
}

// ---------------------------------------------------------------------------------------
// InterfaceIDPhotoController

void IDPhotoMain::SetRenderingParams(const std::string& args) {
  if (!RequirePipeline("SetRenderingParams")) return;
  const TextPieces sections(args, '#');
  // Four sections are the minimum and further ones are ignored. The check stands before the first
  // value is applied, so text that is too short changes nothing.
  if (sections.count() < 4) {
    throw Common::ParseError(args, "softSkin#makeup#deformation#background", "fewer than four sections");
  }
  const std::string_view softSkin = sections.at(0), makeup = sections.at(1);
  const std::string_view deformation = sections.at(2), background = sections.at(3);
  VeskLogger::Log("softSkinParames :" + std::string(softSkin));
  VeskLogger::Log("makeupParames :" + std::string(makeup));
  VeskLogger::Log("deformationParames :" + std::string(deformation));

  // Makeup is the second section but is applied last: its completion may come later, and it is
  // what asks for the repaint. By then the soft skin, reshaping and background values are in
  // place.
  ApplySoftSkinList(softSkin);
  ApplyDeformationList(deformation);
  ApplyBackground(background);
  if (Makeup) Makeup->Reset();
  initRendererCount += 1;

  // An empty section has to be caught here, since ApplyMakeupSection throws on text without a "|".
  // The reset above has already run, so what remains is to ask for the repaint.
  if (makeup.empty()) {
    MakeupChanged();
    return;
  }
  // The last argument marks the strength as a single click. As a streamed value it could be
  // dropped by the one-in-four rule of SetStrengthWithMode.
  ApplyMakeupSection(makeup, [this](float strength) {
    SetStrengthWithMode(int32_t(IDPhotoType::Makeup), "", strength, true);
    VeskLogger::Log("SetRenderingParams 设置完成，开始渲染");
    MakeupChanged();
  });
}

// One counter serves all types. After a single click it stands at 0, so the next streamed values
// make it 1, 2 and 3 and are dropped, and the fourth brings it back to 0 and is applied. A value
// that must not be lost, such as the last one of a drag, has to come with isSingleClick.
void IDPhotoMain::SetStrengthWithMode(int32_t type, const std::string& name, float strength, bool isSingleClick) {
  if (!RequirePipeline("SetStrengthWithMode")) return;
  repaintModeLocker = (repaintModeLocker + 1) % 4;
  if (isSingleClick) {
    repaintModeLocker = 0;
  } else if (repaintModeLocker != 0) {
    return;  // streamed slider values: only every fourth one is applied
  }
  // The host's number is cast unchecked; a type without a case here changes no stage value but
  // still asks for the repaint below.
  switch (IDPhotoType(type)) {
    case IDPhotoType::SoftSkin:
      RouteSoftSkin(name, strength);
      break;
    case IDPhotoType::Makeup:
      if (Makeup) {
        Makeup->SetStyleMakeupStrength(strength);
        MakeupChanged();
      } else {
        LogMissingStage(kMissingMakeup);
      }
      break;
    case IDPhotoType::Deformation:
      SetDeformationValue(name, strength);
      break;
    default:
      break;
  }
  isRepaintPhase1 = true;
}

void IDPhotoMain::CancelStyleMakeup() {
  if (!RequirePipeline("CancelStyleMakeup")) return;
  // Cancelling when nothing is applied changes no picture: the repaint then draws nothing.
  const bool applied = Makeup && Makeup->enabledItems() > 0;
  // The enabled items are counted before this call because afterwards the count no longer tells
  // whether a style was on.
  if (Makeup) Makeup->CancelStyleMakeup();
  if (applied) MakeupChanged();
  else isRepaintPhase1 = true;
}

// The callback runs once the makeup is settled, which may be after this method returns. It does
// not run when the pipeline is missing or the arguments cannot be parsed, so a caller that owes
// the host an answer must cover those cases itself.
void IDPhotoMain::ChangeMakeup(const std::string& makeupArgs, std::function<void()> callback) {
  if (!RequirePipeline("ChangeMakeup")) return;
  if (Makeup) Makeup->Reset();
  if (makeupArgs.empty()) {
    // MakeupChanged stays ahead of the callback: RenderWithParameters passes one that clears the
    // repaint flags and records the whole chain itself. In the reverse order the flag would be set
    // again and the picture repainted a second time.
    MakeupChanged();
    if (callback) callback();
    return;
  }
  ApplyMakeupSection(makeupArgs, [this, callback = std::move(callback)](float strength) {
    SetStrengthWithMode(int32_t(IDPhotoType::Makeup), "", strength, true);
    VeskLogger::Log("设置完成，开始渲染");
    MakeupChanged();
    if (callback) callback();
  });
}

void IDPhotoMain::SetFaceMaskTexture(vesk::RenderTexture* faceMaskTex) {
  if (!RequirePipeline("SetFaceMaskTexture")) return;
  // Both stages weigh their taps by the same skin weight of the same bilateral copy.
  vesk::Texture* skinWeighted = skinWeighted_.Make(bilateralTexture.get(), faceMaskTex);
  SoftSkin->SetFaceMaskTexture(faceMaskTex, skinWeighted);
  FaceOptimize->SetFaceMaskTexture(faceMaskTex, skinWeighted);
  if (Makeup) {
    Makeup->SetFaceMaskTexture(faceMaskTex);
    if (makeupStage_) makeupStage_->MarkChanged();
  }
}

// The new mask is taken into use only when the preparation reports success. UseNewMask reads
// maskPhotoInputTexture afterwards, so it binds whatever the preparation left there.
void IDPhotoMain::SetBackgroundMaskTexture(int32_t tid, int32_t width, int32_t height, int32_t enhanceOperatorSize) {
  if (!RequirePipeline("SetBackgroundMaskTexture")) return;
  if (ChangeBackground->PrepareMaskFromTexture(tid, width, height, enhanceOperatorSize, orgTexture.get(),
                                               maskPhotoInputTexture, maskPhotoOutputTexture)) {
    UseNewMask();
  }
}

void IDPhotoMain::SetBackgroundMaskTexture(const std::string& path, int32_t width, int32_t height,
                                           int32_t enhanceOperatorSize) {
  if (!RequirePipeline("SetBackgroundMaskTexture")) return;
  if (ChangeBackground->PrepareMaskFromPath(path, width, height, enhanceOperatorSize, orgTexture.get(),
                                            maskPhotoInputTexture, maskPhotoOutputTexture)) {
    UseNewMask();
  }
}

// Binds first and then reports the input as changed, so the chain sees the new texture under the
// PersonMask name. Before the first render the chain holds no output and nothing is recorded here;
// that render reads the mask already bound.
void IDPhotoMain::UseNewMask() {
  chain_.Bind(ChainImage::PersonMask, maskPhotoInputTexture.get());
  chain_.InputChanged(ChainImage::PersonMask);
  // The mask asks for no render of its own; a picture already shown follows it at once,
  // as its first reader (reshaping, else the background) and everything after it are
  // recorded again.
  if (chain_.Holds(ChainImage::Output)) {
    // The cast gives both branches one pointer type, as the two stages are of different classes.
    RecordChanges(reshapingStage_ ? static_cast<ChainStage*>(reshapingStage_.get()) : ChangeBackground);
  }
}

// Background and sticker changes ask for phase 2, while soft skin, makeup and reshaping ask for
// phase 1.
void IDPhotoMain::SetChangeBackground(int32_t mode, vesk::Color color1, vesk::Color color2) {
  if (!RequirePipeline("SetChangeBackground")) return;
  ChangeBackground->SetColorWithMode(mode, color1, color2);
  isRepaintPhase2 = true;
}

void IDPhotoMain::UpdateStickerTransformation(const std::string& path, vesk::Vector2 normalizePos, float rotateAngle,
                                              float scale) {
  if (!RequirePipeline("UpdateStickerTransformation")) return;
  // The display of the brush mask follows the sticker: a path turns it on and an empty path turns
  // it off, overriding what ShowBrushMask set before.
  isShowBrushMask = !path.empty();
  ShowBrushMaskInChain(isShowBrushMask);
  Sticker->SetSticker(path);
  Sticker->UpdateStickerTransformation(normalizePos, rotateAngle, scale);
  isRepaintPhase2 = true;
}

// Turns the brush mask display off together with the sticker, matching
// UpdateStickerTransformation, which turns it on with one.
void IDPhotoMain::CancleSticker() {
  if (!RequirePipeline("CancleSticker")) return;
  isShowBrushMask = false;
  ShowBrushMaskInChain(false);
  Sticker->CancelSticker();
  isRepaintPhase2 = true;
}

}  // namespace VeskEditEngine::IDPhoto
