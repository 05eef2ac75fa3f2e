// Source picture intake: files and host textures become the working image, turned upright
// and within the size limits, and the chain goes on to face detection and the component.
#include <png.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/gl/capabilities.h"
#include "platform/gl/texture_ops.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/image_codec.h"
#include "platform/io/image_file.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

using vesk::Image;

// The picture as it looks after turning it clockwise by `degrees` (what the host's
// rotation asks for).
Image TurnedClockwise(const Image& source, int degrees) {
  const int w = source.width, h = source.height;
  const bool swap = degrees == 90 || degrees == 270;
  Image out{swap ? h : w, swap ? w : h, std::vector<uint8_t>(source.rgba.size())};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int tx = x, ty = y;
      if (degrees == 90) tx = y, ty = w - 1 - x;
      if (degrees == 180) tx = w - 1 - x, ty = h - 1 - y;
      if (degrees == 270) tx = h - 1 - y, ty = x;
      std::copy_n(source.pixel(x, y), 4, out.pixel(tx, ty));
    }
  }
  return out;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every pixel its own colour, so a row out of place or a stripe twice shows.
Image Pattern(int width, int height) {
  Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = uint8_t(x * 5 + y), p[1] = uint8_t(y * 3 + x / 7), p[2] = uint8_t((x * y) % 251), p[3] = 255;
    }
  }
  return image;
}

// An RGB file, as photographs are, written by libpng itself.
std::string WriteRgbPng(const std::string& path, const Image& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(picture.width);
  image.height = uint32_t(picture.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(picture.rgba.size() / 4 * 3);
  for (size_t i = 0; i < rgb.size() / 3; ++i) std::copy_n(&picture.rgba[4 * i], 3, &rgb[3 * i]);
  // A negative stride: the rows are stored bottom row first.
  EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), -picture.width * 3, nullptr));
  return path;
}

class SourceIntake : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Launch();
  }
  // Ends the session and starts a new one: the next picture is a first one again.
  void Relaunch() {
    controller_->CleanUp();
    Launch();
    host_.ClearLog();
    log_.clear();
  }
};

TEST_F(SourceIntake, AFirstPictureFileBecomesTheWorkingImageAsItDecodes) {
  // Tall enough for many stripes of rows, which reach the working image while the rest
  // decode; rows are bottom first there as everywhere.
  const Image picture = Pattern(90, 700);
  const struct {
    const char* name;
    std::string path;
  } files[] = {
      {"rgba png", WritePicture("rgba.png", picture)},
      {"rgb png", WriteRgbPng((folder_ / "rgb.png").string(), picture)},
      {"jpeg", [&] {
         const std::string path = (folder_ / "photo.jpg").string();
         EXPECT_TRUE(vesk::ImageFile::WriteJpeg(path, picture, 90));
         return path;
       }()},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    Relaunch();
    Send("SetEditSourceTexture", "0,0,0," + file.path);
    const std::optional<Image> expected = vesk::DecodeImage(FileBytes(file.path), {}, file.name);
    ASSERT_TRUE(expected);
    ASSERT_TRUE(controller_->source().CurrentTexture());
    EXPECT_EQ(controller_->source().orgTextureSize(), (vesk::Vector2Int{90, 700}));
    EXPECT_TRUE(vesk::test::ImagesNear(std::string("first-") + file.name, WorkingImage(), *expected, 0, 0));
    EXPECT_TRUE(log_.contains("收到编辑主数据：90,700"));
    EXPECT_EQ(CountHostCalls("editUpdateFaceData"), 1u);
  }
}

TEST_F(SourceIntake, AFirstPictureThatFailsHalfWayLeavesNoWorkingImage) {
  const Image picture = Pattern(90, 700);
  const std::string jpeg = (folder_ / "whole.jpg").string();
  ASSERT_TRUE(vesk::ImageFile::WriteJpeg(jpeg, picture, 90));
  std::vector<uint8_t> bytes = FileBytes(jpeg);
  // Closed by an end-of-image marker three quarters in: the rows above decode, then it fails.
  bytes.resize(bytes.size() * 3 / 4);
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  const std::string cutJpeg = (folder_ / "cut.jpg").string();
  std::ofstream(cutJpeg, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::vector<uint8_t> png = FileBytes(WritePicture("whole.png", picture));
  const std::string cutPng = (folder_ / "cut.png").string();
  std::ofstream(cutPng, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size() - 100));

  for (const std::string& path : {cutJpeg, cutPng}) {
    SCOPED_TRACE(path);
    Relaunch();
    Send("SetEditSourceTexture", "0,0,0," + path);
    Frames(3);
    EXPECT_EQ(log_.count("DecodeImage: cannot decode '" + path + "'"), 1u);
    EXPECT_EQ(controller_->source().CurrentTexture(), nullptr);
    EXPECT_EQ(controller_->source().orgTextureSize(), (vesk::Vector2Int{0, 0}));
    EXPECT_EQ(CountHostCalls("editUpdateFaceData"), 0u);
  }
  // And the next picture is taken as if nothing had happened.
  SetSource(Gradient(30, 40));
  EXPECT_TRUE(vesk::test::ImagesNear("after", WorkingImage(), Gradient(30, 40), 0, 0));
  EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 1u);
}

TEST_F(SourceIntake, FilesAreTurnedUprightForEveryQuarterTurn) {
  // Five by three, every pixel different: any mirror or wrong turn shows.
  const Image picture = Gradient(5, 3);
  for (int degrees : {0, 90, 180, 270}) {
    SCOPED_TRACE("rotateDegree " + std::to_string(degrees));
    SetSource(picture, degrees);
    const Image expected = TurnedClockwise(picture, degrees);
    EXPECT_EQ(controller_->source().orgTextureSize(), (vesk::Vector2Int{expected.width, expected.height}));
    EXPECT_FLOAT_EQ(controller_->sceneObjects().rotateMaterial->GetFloat(EditSceneMessageController::Rotate),
                    static_cast<float>(360 - degrees));
    EXPECT_TRUE(vesk::test::ImagesNear("turn-" + std::to_string(degrees), WorkingImage(), expected, 0, 0));
  }
}

TEST_F(SourceIntake, TheLargestSideIsLimitedByMaxSizeAndTheDevice) {
  const std::string path = WritePicture("wide.png", Gradient(400, 300));
  struct Case {
    std::string maxSize;
    int width, height;
    bool logged;
  };
  const Case cases[] = {
      {"128", 128, 96, true},      // scaled down, aspect kept
      {"400", 400, 300, false},    // exactly fits
      {"100000", 400, 300, false}, // absurdly large: the device's limit applies, and the picture fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("maxSize " + c.maxSize);
    log_.clear();
    Send("SetEditSourceTexture", "0,0,0," + path + ",0," + c.maxSize);
    EXPECT_EQ(controller_->source().CurrentTexture()->width(), c.width);
    EXPECT_EQ(controller_->source().CurrentTexture()->height(), c.height);
    EXPECT_EQ(log_.contains("传入图片尺寸超过最大尺寸 128, 设置图片由 (400, 300) 缩放至 (128, 96) "), c.logged);
  }
  // The device's own limit, below a larger request.
  EXPECT_LE(controller_->source().CurrentTexture()->width(), vesk::gl::MaxTextureSize());
}

TEST_F(SourceIntake, AHostTextureIsCopiedWithoutTakingItOver) {
  vesk::Texture2D hostTexture(4, 2);
  const Image picture = Gradient(4, 2);
  hostTexture.LoadRawTextureData(picture.rgba);
  hostTexture.Apply();
  const uint32_t id = hostTexture.nativeTextureId();
  // Fields after the size are ignored for a texture id: no turn, no limit.
  Send("SetEditSourceTexture", std::to_string(id) + ",4,2,/no/such/file.png,90,1");
  ASSERT_TRUE(controller_->source().CurrentTexture());
  EXPECT_TRUE(vesk::test::ImagesNear("host-texture", WorkingImage(), picture, 0, 0));
  // The host's texture is still there and unchanged.
  EXPECT_TRUE(vesk::test::ImagesNear("host-texture-kept", vesk::test::ReadTexture(id, 4, 2), picture, 0, 0));
  EXPECT_TRUE(log_.contains("From Tavo :收到编辑主数据：4,2"));
}

TEST_F(SourceIntake, AHostTextureMustBeAsLargeAsAnnouncedAndWithinTheBudget) {
  vesk::Texture2D hostTexture(48, 64);
  hostTexture.LoadRawTextureData(Gradient(48, 64).rgba);
  hostTexture.Apply();
  const std::string id = std::to_string(hostTexture.nativeTextureId());
  const bool sizeKnown = vesk::gl::TextureSize(hostTexture.nativeTextureId()).has_value();
  const struct {
    const char* size;
    const char* reason;  // null: taken
  } cases[] = {
      {"16384,16384", "exceeds the budget"},  // 268 megapixels: every target at that size
      {"4000,4000", sizeKnown ? "not the 4000 x 4000 announced" : nullptr},
      {"48,64", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    log_.clear();
    Send("SetEditSourceTexture", id + "," + c.size);
    if (c.reason) {
      EXPECT_TRUE(log_.contains(c.reason));
      EXPECT_TRUE(log_.contains("the source picture is unchanged"));
      EXPECT_FALSE(controller_->source().CurrentTexture());
    } else {
      ASSERT_TRUE(controller_->source().CurrentTexture());
      EXPECT_EQ(controller_->source().CurrentTexture()->width(), 48);
    }
  }
}

TEST_F(SourceIntake, FaceDetectionThenTheComponentFollowAtTheirFrames) {
  const std::string path = WritePicture("face.png", Gradient(64, 32));
  Send("SetEditSourceTexture", "0,0,0," + path);
  EXPECT_EQ(CountHostCalls("editUpdateFaceData"), 1u) << "after one end of frame";
  EXPECT_TRUE(log_.contains("人脸数据检测完成！"));
  EXPECT_TRUE(ComponentScript::Get().calls.empty());
  Frames(2);
  ASSERT_FALSE(ComponentScript::Get().calls.empty()) << "two ends of frame later the component is prepared";
  EXPECT_EQ(ComponentScript::Get().calls[0], "Prepare(1080x540,1080x1920,0 faces,0 meshes)");
  EXPECT_EQ(controller_->CurrentEditMode(), VeskEditComponentMode::IDPhoto);
  Frames(2);
  EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 1u);
  // The copy handed to the host is half the picture.
  const auto& call = host_.log().front();
  ASSERT_EQ(call.methodName, "editUpdateFaceData");
  EXPECT_EQ(std::get<int32_t>(call.args.at(1)), 32);
  EXPECT_EQ(std::get<int32_t>(call.args.at(2)), 16);
}

TEST_F(SourceIntake, ANewPictureReloadsTheComponentForItsOwnFaces) {
  SetSource(Gradient(64, 32));
  ASSERT_EQ(CountHostCalls("tavoEditComponentPrepared"), 1u);
  vesk::RenderTexture* working = controller_->source().CurrentTexture();
  SetSource(Gradient(32, 48));
  EXPECT_EQ(controller_->source().CurrentTexture(), working) << "the working image is resized in place";
  EXPECT_EQ(working->width(), 32);
  EXPECT_EQ(ComponentScript::Get().cleanups, 1) << "the component prepared for the first picture went";
  EXPECT_EQ(ComponentScript::Get().alive, 1);
  EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), 2u);
}

TEST_F(SourceIntake, TheTransformMaterialTakesItsThreeSettings) {
  vesk::Material* m = controller_->PrepareTextureTransfromMaterial(90, true, false);
  ASSERT_EQ(m, controller_->sceneObjects().textureTranfromMaterial);
  EXPECT_FLOAT_EQ(m->GetFloat(EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_ROTATE), 90);
  EXPECT_FLOAT_EQ(m->GetFloat(EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_X), 1);
  EXPECT_FLOAT_EQ(m->GetFloat(EditSceneMessageController::TEXTURETRANFROMMATERIAL_SID_FLIP_Y), 0);
  // Drawn: a vertical flip of an unturned picture.
  const Image picture = Gradient(3, 2);
  vesk::Texture2D source(3, 2);
  source.SetFilterMode(vesk::FilterMode::Point);
  source.LoadRawTextureData(picture.rgba);
  source.Apply();
  vesk::RenderTexture target(3, 2);
  vesk::Graphics::Blit(&source, &target, controller_->PrepareTextureTransfromMaterial(0, false, true));
  Image expected = picture;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) std::copy_n(picture.pixel(x, 1 - y), 4, expected.pixel(x, y));
  }
  EXPECT_TRUE(vesk::test::ImagesNear("flip-y", vesk::test::ReadTexture(target.nativeTextureId(), 3, 2), expected, 0, 0));
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
