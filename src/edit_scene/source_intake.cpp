/*
 * Turns the picture the host names, a live GL texture or an image file, into the working image
 * held by currentTexture_. A host texture, or a file picture to be turned or shrunk, is drawn into
 * it by a GPU blit. A file picture taken as it is is loaded straight into it: streamed when there
 * is no working image yet and the header is within the limits, decoded whole otherwise. Each of
 * these ways ends in WorkingImageTaken, which fits the canvas. Face detection then runs on the
 * working image, and its callback starts the task that tells the host and switches the component.
 */
#include "edit_scene/source_intake.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>

#include "algorithms/edit_extension_methold.h"
#include "algorithms/extension_methold.h"
#include "algorithms/text_pieces.h"
#include "components/edit_component_registry.h"
#include "edit_scene/canvas_view.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/edit_scene_parts.h"
#include "edit_scene/face_records.h"
#include "host_bridge/call_edit_native_api.h"
#include "platform/gl/capabilities.h"
#include "platform/gl/texture_ops.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/image_codec.h"
#include "platform/io/streamed_decode.h"
#include "platform/io/wipe.h"
#include "platform/io/wipe_beside.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/beside.h"
#include "platform/runtime/screen.h"

namespace VeskEditEngine::Message {

namespace EM = Common::ExtensionMethold;
using vesk::Vector2;

namespace {

// Negative angles and 360 are refused rather than normalised, so 360 - rotateDegree, as the rotate
// material gets it, stays between 90 and 360.
bool IsQuarterTurn(int32_t degrees) { return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270; }

}  // namespace

SourceIntake::SourceIntake(EditSceneParts& parts) : parts_(parts) {}

SourceIntake::~SourceIntake() = default;

void DestroyRenderTarget(std::unique_ptr<vesk::RenderTexture>& target) {
  if (!target) return;
  // The active target would be made again as soon as it is released.
  if (vesk::RenderTexture::active() == target.get()) vesk::RenderTexture::SetActive(nullptr);
  target->Release();
  target->SetSize(1, 1);
  target->Create();
  target->Release();
  // The caller's pointer becomes null here, and a null currentTexture_ is how the other methods
  // know that there is no working image.
  target.reset();
}

// Does nothing without a working image, so a second call has no effect. orgTextureSize_ keeps its
// last value.
void SourceIntake::Release() {
  if (!currentTexture_) return;
  DestroyRenderTarget(currentTexture_);
  VeskLogger::Log("释放currentTex");
}

// The name is given only to a newly made image; an existing one keeps the name it has.
// orgTextureSize_ is left alone, so it goes on telling the size at which the source was set, not
// the size asked for here.
vesk::RenderTexture& SourceIntake::ResizeWorkingImage(vesk::Vector2Int size, const char* name) {
  if (!currentTexture_) {
    currentTexture_ = std::make_unique<vesk::RenderTexture>(size.x, size.y, 0);
    currentTexture_->name = name;
  } else {
    EditExtensionMethold::ResizeIfNeeded(*currentTexture_, size);
  }
  currentTexture_->Create();
  return *currentTexture_;
}

// The message is "id,width,height,path,rotation,largest side", with the last three optional.
// "7,1080,1920" takes the host's GL texture 7, while "0,0,0,/a/b.jpg,90,2048" reads the file,
// turns it by 90 degrees and keeps its longer side within 2048. The width and height fields are
// checked and used only for a texture; a file tells its own size.
void SourceIntake::SetEditSourceTexture(std::string_view textureStr) {
  const Common::TextPieces fields(textureStr, ',');
  const int32_t textureId = EM::intValue(fields.at(0));
  const int32_t width = EM::intValue(fields.at(1));
  const int32_t height = EM::intValue(fields.at(2));
  const int maxTextureSize = vesk::gl::MaxTextureSize();

  std::unique_ptr<vesk::Texture> source;
  // INT32_MAX means that the host sets no limit; the device's largest texture size still applies,
  // because the smaller of the two is used.
  int32_t maxSize = INT32_MAX;
  int32_t rotateDegree = 0;
  // An id of 0 means a file only when a path field is there. With fewer than four fields it comes
  // in here as well and is refused by the checks below.
  if (textureId != 0 || fields.count() < 4) {
    // A host texture can be no larger than the device allows, and must exist.
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize) {
      VeskLogger::LogError("SetEditSourceTexture: texture size " + std::to_string(width) + " x " +
                           std::to_string(height) + " is not possible; the source picture is unchanged");
      return;
    }
    // The sign is tested before the cast, since a negative id would turn into a large unsigned
    // name.
    if (textureId <= 0 || !vesk::gl::IsTextureName(static_cast<uint32_t>(textureId))) {
      VeskLogger::LogError("SetEditSourceTexture: " + std::to_string(textureId) +
                           " names no texture; the source picture is unchanged");
      return;
    }
    // The same pixel budget as for a picture file, and the texture must be as large as
    // announced where the context can tell: every later target is made at this size.
    const int64_t budget =
        vesk::Graphics::maxImagePixels() > 0 ? vesk::Graphics::maxImagePixels() : vesk::DecodeLimits{}.maxPixels;
    // A maxImagePixels of zero or less selects the DecodeLimits default as the budget. The product
    // is widened to 64 bits first: 50000 x 50000 is 2,500,000,000, more than an int32_t holds.
    if (int64_t{width} * height > budget) {
      VeskLogger::LogError("SetEditSourceTexture: texture size " + std::to_string(width) + " x " +
                           std::to_string(height) + " exceeds the budget of " + std::to_string(budget) +
                           " pixels; the source picture is unchanged");
      return;
    }
    const std::optional<vesk::Vector2Int> real = vesk::gl::TextureSize(static_cast<uint32_t>(textureId));
    if (real && (real->x != width || real->y != height)) {
      VeskLogger::LogError("SetEditSourceTexture: texture " + std::to_string(textureId) + " is " +
                           std::to_string(real->x) + " x " + std::to_string(real->y) + ", not the " +
                           std::to_string(width) + " x " + std::to_string(height) +
                           " announced; the source picture is unchanged");
      return;
    }
    // Rotation and largest side keep their defaults on this branch even if the message has those
    // fields. As the size is already within the device limit, the blit neither turns nor shrinks a
    // host texture.
    source = vesk::Texture2D::CreateExternalTexture(static_cast<uint32_t>(textureId), width, height);
    source->name = "Source-" + std::to_string(textureId);
  } else {
    if (fields.count() >= 5) rotateDegree = EM::intValue(fields.at(4));
    if (fields.count() >= 6) maxSize = EM::intValue(fields.at(5));
    // The defaults pass this test, so a message that ends after the path is taken unturned and
    // bounded only by the device.
    if (!IsQuarterTurn(rotateDegree) || maxSize <= 0) {
      VeskLogger::LogError("SetEditSourceTexture: rotation " + std::to_string(rotateDegree) + " or largest side " +
                           std::to_string(maxSize) + " is not possible; the source picture is unchanged");
      return;
    }
    if (!TakeSourceFile(std::string(fields.at(3)), maxSize, rotateDegree, source)) return;  // logged
  }

  // A null source here means that TakeSourceFile has already put the picture into the working
  // image, with the canvas fitted and the storage reserved. Otherwise the picture still has to be
  // drawn, and the reservation waits until that has set orgTextureSize_.
  if (source) {
    if (!SetEditMainSourceTextureWithAndroid(source.get(), false, maxSize, rotateDegree)) return;
    ReserveForNewPicture();
  }
  source.reset();  // the host's own texture is not touched

  // Reached only with the new picture in place: the refusals above return first and leave the
  // background colours as they are.
  const vesk::Color white = vesk::Color::white();
  const EditSceneObjects& scene = parts_.scene;
  if (scene.backgroundController) scene.backgroundController->SetBackgroundColor(white);
  for (vesk::Camera* camera : {scene.MainRenderCamera, scene.ExtensionRenderCamera, scene.MagnifierRenderCamera}) {
    if (camera) camera->backgroundColor = white;
  }

  // The callback captures a raw this, so it tests the weak session token first and starts nothing
  // once the session is over.
  std::weak_ptr<char> session = parts_.session.Token();
  StartSceneTask("CallNativeToFaceDetected",
                 parts_.faces->CallNativeToFaceDetected(currentTexture_.get(), [this, session] {
                   if (!session.expired())
                     StartSceneTask("SetTavoEditMainSourcePrepared", SetTavoEditMainSourcePrepared());
                 }));
}

bool SourceIntake::SetEditMainSourceTextureWithAndroid(vesk::Texture* localTex, bool /*isByResume*/, int32_t maxSize,
                                                       int32_t rotateDegree) {
  if (!localTex || localTex->width() <= 0 || localTex->height() <= 0) {
    VeskLogger::LogError("SetEditMainSourceTextureWithAndroid: no picture to take; the working image is unchanged");
    return false;
  }
  Vector2 size{static_cast<float>(localTex->width()), static_cast<float>(localTex->height())};
  // The sides are swapped before the limit is applied, so that the target and the canvas get the
  // picture as it will stand. For 4000 x 3000 turned by 90 the size becomes 3000 x 4000; with a
  // limit of 2000 the longer side, 4000, is then too large and the size is scaled down.
  if (rotateDegree == 90 || rotateDegree == 270) size = {size.y, size.x};

  const float maxLength = static_cast<float>(std::min<int64_t>(vesk::gl::MaxTextureSize(), maxSize));
  if (maxLength < std::max(size.x, size.y)) {
    // Scaling can give fractions, but the image is made in whole pixels: 1333.7 becomes 1333, and
    // 0.4 becomes 1.
    Vector2 fitted = EditExtensionMethold::SizeWithMaxSideLength(size, maxLength);
    // A very thin picture must keep at least one pixel across.
    fitted = {std::max(1.0f, std::trunc(fitted.x)), std::max(1.0f, std::trunc(fitted.y))};
    VeskLogger::Log("传入图片尺寸超过最大尺寸 " + EM::floatToStringValue(maxLength) + ", 设置图片由 " + EM::Vector2ToText(size) +
                    " 缩放至 " + EM::Vector2ToText(fitted) + " ");
    size = fitted;
  }
  if (!MakeWorkingImage(static_cast<int>(size.x), static_cast<int>(size.y))) return false;

  if (vesk::Material* rotateMaterial = parts_.scene.rotateMaterial) {
    // The material gets the rest of the full circle: 90 is passed as 270, and no turn as 360.
    rotateMaterial->SetFloat(EditSceneMessageController::Rotate, static_cast<float>(360 - rotateDegree));
    vesk::Graphics::Blit(localTex, currentTexture_.get(), rotateMaterial);
  } else {
    if (rotateDegree != 0)
      VeskLogger::LogError("SetEditMainSourceTextureWithAndroid: no rotate material, copied unturned");
    vesk::Graphics::Blit(localTex, currentTexture_.get());
  }
  // The canvas is fitted to the turned and scaled size, while the log tells the size that came in.
  WorkingImageTaken(size, {localTex->width(), localTex->height()});
  return true;
}

// There are three outcomes: true with texture still null when the picture is already in the
// working image, true with texture set when the caller has to draw it, and false when no picture
// was taken.
bool SourceIntake::TakeSourceFile(const std::string& path, int32_t maxSize, int32_t rotateDegree,
                                  std::unique_ptr<vesk::Texture>& texture) {
  std::optional<std::vector<uint8_t>> bytes = EditExtensionMethold::ReadImageFile(path);
  if (!bytes) return false;
  const vesk::DecodeLimits limits = EditExtensionMethold::ImageFileLimits();
  // A picture whose header tells a size within the limits goes from the decoder to the
  // GPU a stripe at a time, into a target made meanwhile: the working image for a first
  // picture taken as it is, a picture of its own for one to be turned or scaled down.
  // A later picture taken as it is is decoded whole first: a file that turns out damaged
  // half-way must not have changed the working image the components hold.
  int w = 0, h = 0;
  // When the header tells no size, or one beyond the limits, the file is not streamed, and
  // DecodeImageFile below decides about it. The 64-bit product keeps a huge header size from
  // overflowing.
  const bool streamable = vesk::ImageHeaderSize(*bytes, &w, &h) && std::max(w, h) <= limits.maxDimension &&
                          int64_t{w} * h <= limits.maxPixels;
  // A picture exactly at the limit is still taken as it is: with a limit of 4096, 4096 x 3000
  // passes and 4097 x 3000 has to be scaled down.
  const bool asItIs = rotateDegree == 0 && std::max(w, h) <= std::min(vesk::gl::MaxTextureSize(), maxSize);
  if (streamable && (!asItIs || !currentTexture_)) {
    bool taken = false;
    if (asItIs) {
      // There was no working image before: a file that does not decode leaves none.
      auto leaveNone = [this] {
        DestroyRenderTarget(currentTexture_);
        orgTextureSize_ = {};
      };
      try {
        taken = StreamSourceFile(*bytes, path, limits, h,
                                 [&]() -> vesk::RenderTexture* {
                                   // Called from within StreamSourceFile, beside the decoder. The
                                   // order matters: MakeWorkingImage sets orgTextureSize_, from
                                   // which ReserveForNewPicture works out its sizes.
                                   if (!MakeWorkingImage(w, h)) return nullptr;
                                   ReserveForNewPicture();
                                   return currentTexture_.get();
                                 });
      } catch (...) {
        // A half-filled image must not outlive an exception either, because a non-null
        // CurrentTexture() stands for a source picture.
        leaveNone();
        throw;
      }
      if (taken) {
        WorkingImageTaken({static_cast<float>(w), static_cast<float>(h)}, {w, h});
      } else {
        leaveNone();
      }
    } else {
      auto picture = std::make_unique<vesk::RenderTexture>(w, h, 0, vesk::RenderTextureFormat::ARGB32);
      picture->name = "Source-" + path;
      // The same sampling as TakeDecodedPicture gives its texture, so the later blit reads both
      // kinds alike.
      picture->SetFilterMode(vesk::FilterMode::Point);
      picture->SetWrapMode(vesk::TextureWrapMode::Clamp);
      taken = StreamSourceFile(*bytes, path, limits, h, [&] { return picture->Create() ? picture.get() : nullptr; });
      // Handed over only when every row has arrived, so a damaged file never reaches the blit and
      // an existing working image stays as it was.
      if (taken) texture = std::move(picture);
    }
    // The stream reads from a span over this buffer, so it can be given away only after
    // StreamSourceFile has returned.
    vesk::WipeAndFreeBeside(std::move(*bytes));
    return taken;
  }
  std::optional<vesk::Image> picture = EditExtensionMethold::DecodeImageFile(*bytes, path, limits);
  if (!picture) return false;  // the decoder has logged why
  return TakeDecodedPicture(*picture, maxSize, rotateDegree, texture);
}

// The decoder and the upload run side by side: Run produces stripes of rows, and Next hands them
// to the loop that loads them into the target. The outcome is judged after both have ended, and it
// needs a finished decode, an upload that was not refused and exactly h rows.
bool SourceIntake::StreamSourceFile(std::span<const uint8_t> bytes, const std::string& path,
                                    const vesk::DecodeLimits& limits, int h,
                                    const std::function<vesk::RenderTexture*()>& makeTarget) {
  vesk::StreamedDecode decode;
  // Starting as refused makes each early return of the upload side count as a failure; only
  // getting past the loop clears it.
  bool decoded = false, refused = true;  // refused (and logged) by the GPU side
  int rowsLoaded = 0;
  vesk::RunBeside([&] { decoded = decode.Run(bytes, limits, path); },
                  [&] {
                    vesk::RenderTexture* target = makeTarget();
                    if (!target) return;
                    // The end of the stripes alone does not prove a whole picture, which is why
                    // the rows are counted and compared with h below.
                    while (const std::optional<vesk::ImageRows> rows = decode.Next()) {
                      if (!target->LoadPixelRows(rows->firstRow, rows->rowCount, rows->rgba)) return;
                      rowsLoaded += rows->rowCount;
                    }
                    refused = false;
                  });
  // Covers the case in which both sides report success but rows are missing or too many, such as
  // 2992 loaded for a header that tells 3000.
  if (decoded && !refused && rowsLoaded != h) {
    VeskLogger::LogError("SetEditSourceTexture: " + path + " decoded to " + std::to_string(rowsLoaded) +
                         " rows, not the " + std::to_string(h) + " its header tells");
  }
  return decoded && !refused && rowsLoaded == h;
}

bool SourceIntake::TakeDecodedPicture(vesk::Image& picture, int32_t maxSize, int32_t rotateDegree,
                                      std::unique_ptr<vesk::Texture>& texture) {
  const int maxLength = static_cast<int>(std::min<int64_t>(vesk::gl::MaxTextureSize(), maxSize));
  if (rotateDegree != 0 || std::max(picture.width, picture.height) > maxLength) {
    // To be turned or scaled down on the GPU like any other picture.
    auto turned = std::make_unique<vesk::Texture2D>(picture.width, picture.height);
    turned->SetFilterMode(vesk::FilterMode::Point);
    turned->SetWrapMode(vesk::TextureWrapMode::Clamp);
    const bool loaded = turned->LoadRawTextureData(picture.rgba);
    // Wiped before the result is looked at, so that a failed load does not leave the pixels in the
    // buffer either.
    vesk::WipeBytes(picture.rgba);
    if (!loaded) return false;
    turned->Apply();
    texture = std::move(turned);
    return true;
  }
  const bool made = MakeWorkingImage(picture.width, picture.height);
  // Reserving before the upload lets the storage be made while the pixels go up. If the image
  // could not be made, both steps are skipped, but the wipe below still runs.
  if (made) ReserveForNewPicture();
  const bool loaded = made && currentTexture_->LoadPixels(picture.rgba);
  vesk::WipeBytes(picture.rgba);  // the user's photo: nothing left in freed memory
  if (!loaded) return false;
  const Vector2 size{static_cast<float>(picture.width), static_cast<float>(picture.height)};
  WorkingImageTaken(size, {picture.width, picture.height});
  return true;
}

// Used by the blit, the stream and the whole decode alike, so the image has the same format and
// name whichever way the first picture comes.
bool SourceIntake::MakeWorkingImage(int w, int h) {
  if (!currentTexture_) {
    currentTexture_ = std::make_unique<vesk::RenderTexture>(w, h, 0, vesk::RenderTextureFormat::ARGB32);
    currentTexture_->name = "Current-Android";
  } else {
    // Resized in place: components keep their reference, with new content.
    EditExtensionMethold::ResizeIfNeeded(*currentTexture_, vesk::Vector2Int{w, h});
  }
  if (!currentTexture_->Create()) {
    VeskLogger::LogError("SetEditMainSourceTextureWithAndroid: the working image of " + std::to_string(w) + " x " +
                         std::to_string(h) + " could not be made");
    return false;
  }
  // Set only once the target exists, so a failed Create leaves the former size here.
  orgTextureSize_ = {w, h};
  return true;
}

// Needs orgTextureSize_, so MakeWorkingImage must have succeeded first. It asks for one target at
// the size of the detection copy and FirstRenderPictureTargets() of them at the full size of the
// picture.
void SourceIntake::ReserveForNewPicture() {
  const vesk::Vector2Int detection = FaceRecords::DetectionCopySize(orgTextureSize_.x, orgTextureSize_.y);
  const vesk::RenderTexture::Reservation soon[] = {
      {detection.x, detection.y, vesk::RenderTextureFormat::ARGB32, 1},
      {orgTextureSize_.x, orgTextureSize_.y, vesk::RenderTextureFormat::ARGB32,
       Components::FirstRenderPictureTargets()}};
  vesk::RenderTexture::ReserveBeside(soon);
}

void SourceIntake::WorkingImageTaken(Vector2 size, vesk::Vector2Int sourceSize) {
  parts_.canvas->PrepareCameraViewPort(
      size, {static_cast<float>(vesk::Screen::width()), static_cast<float>(vesk::Screen::height())});
  VeskLogger::Log("收到编辑主数据：" + std::to_string(sourceSize.x) + "," + std::to_string(sourceSize.y));
}

// The width and height passed in have no effect; the path alone decides which picture comes back.
std::unique_ptr<vesk::Texture2D> SourceIntake::GetTextureFromPath(const std::string& path, int32_t /*width*/,
                                                                  int32_t /*height*/) {
  return EditExtensionMethold::ImagePathToTexture2D(path, vesk::TextureWrapMode::Clamp, vesk::FilterMode::Point);
}

// The material belongs to the scene and is shared between calls, so all three values are written
// each time and none is left over from the call before. A caller has to draw with it before the
// next call changes it. Null when the scene has no such material.
vesk::Material* SourceIntake::PrepareTextureTransfromMaterial(float rotate, bool flipX, bool flipY) {
  vesk::Material* material = parts_.scene.textureTranfromMaterial;
  if (!material) return nullptr;
  material->SetFloat(EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_ROTATE, rotate);
  material->SetFloat(EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_X, flipX ? 1.0f : 0.0f);
  material->SetFloat(EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_Y, flipY ? 1.0f : 0.0f);
  return material;
}

// Started by the face detection's callback. It lets two frame ends pass, then tells the host that
// the picture is prepared and switches to the IDPhoto component, in that order.
vesk::Task SourceIntake::SetTavoEditMainSourcePrepared() {
  std::weak_ptr<char> session = parts_.session.Token();
  co_await vesk::WaitForEndOfFrame{};
  co_await vesk::WaitForEndOfFrame{};
  // The session can end during the waits, so only the local token is read until it has shown that
  // parts_ may still be used.
  if (session.expired()) co_return;
  CallEditNativeAPI::TavoEditMainPrepared();
  parts_.controller->ChangedToEditComponent(VeskEditComponentMode::IDPhoto);
}

}  // namespace VeskEditEngine::Message
