/*
 * Supplies the reshaping tests with landmarks, pictures, image comparison and a rig that runs the
 * deformation stage into render targets. The free functions turn normalised sample data into
 * centred pixel landmarks, and build or compare RGBA images. The rig's constructor loads the
 * masks, uploads the pictures, sets up a camera and prepares the stage; Run then records and
 * renders it as often as a test wants, with settings changed in between through stage().
 * RestVertices and WarpedVertices report the same mesh before and after the warp in one coordinate
 * system, so tests compare them index by index.
 */
#include "reshape_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "face_model/test_data.h"
#include "history/tavo_resource_auto_cached_loader.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/graphics/vertex_capture.h"
#include "platform/io/image_file.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "reshaping/id_photo_deformation.h"
#include "support/gl_test_context.h"

namespace reshape_test {
namespace {

using VeskEditEngine::IDPhoto::IDPhotoDeformation;
using TextureLoader = VeskEditEngine::Common::TavoResourceAutoCachedLoader<std::shared_ptr<vesk::Texture2D>>;

constexpr float kFarClip = 1000;

// Must run before the rig loads its masks, which are looked up by resource path under this
// directory.
void UseSourceAssets() { vesk::Resources::SetOverrideDirectory(std::filesystem::path(VESK_SOURCE_DIR) / "assets"); }

}  // namespace

Points SampleLandmarks(int face, int w, int h) {
  Points points(106);
  // Each face takes 212 floats, 106 x,y pairs, so face 1 starts at index 212.
  const size_t base = size_t(face) * 212;
  for (size_t i = 0; i < 106; ++i) {
    // Samples are fractions of the picture; subtracting a half puts the origin at its centre. With
    // w = 512, 0.25 becomes -128.
    points[i] = {(VeskEditEngine::kEditorLandmarkSample[base + 2 * i] - 0.5f) * w,
                 (VeskEditEngine::kEditorLandmarkSample[base + 2 * i + 1] - 0.5f) * h};
  }
  return points;
}

// Needs at least 78 points, as 74 and 77 give the centre. At 90 degrees an offset of (10, 0)
// becomes (0, 10).
Points Turned(const Points& points, float degrees) {
  const Vector2 c = (points[74] + points[77]) * 0.5f;
  const float a = degrees * 3.14159265f / 180, cs = std::cos(a), sn = std::sin(a);
  Points out;
  for (const Vector2& p : points) {
    const Vector2 v = p - c;
    out.push_back(c + Vector2{cs * v.x - sn * v.y, sn * v.x + cs * v.y});
  }
  return out;
}

VeskEditEngine::VeskFaceFeature FaceOf(const Points& landmarks) {
  VeskEditEngine::VeskFaceFeature face;
  // The width is the pixel distance between landmarks 0 and 32, so it grows with the picture and
  // is 0 when all points coincide.
  face.OrgPoints = landmarks;
  face.HeadWidthRatio = (landmarks[32] - landmarks[0]).magnitude();
  return face;
}

// `why` is written only on failure, either for a missing file or for one that does not decode.
std::optional<Image> SamplePortrait(std::string& why) {
  const auto path = std::filesystem::path(VESK_SOURCE_DIR) / "out/samples/astronaut.png";
  if (!std::filesystem::exists(path)) {
    why = "no sample portrait at " + path.string() + " (scripts/fetch_sample.sh fetches it)";
    return std::nullopt;
  }
  auto image = vesk::ImageFile::Read(path.string());
  if (!image) why = "the sample portrait does not decode";
  return image;
}

Image Pattern(int w, int h) {
  Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.pixel(x, y);
      const bool check = ((x / 3) + (y / 3)) % 2 == 0;
      // The divisor is at least 1, so a picture one pixel wide or high does not divide by zero. At
      // w = 512 the last column gives 511 * 255 / 511 = 255.
      p[0] = uint8_t(x * 255 / std::max(1, w - 1));
      p[1] = uint8_t(y * 255 / std::max(1, h - 1));
      p[2] = check ? 230 : 20;
      p[3] = 255;
    }
  }
  return image;
}

Image GreyOf(const Image& mask) {
  Image out = mask;
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    out.rgba[i + 1] = out.rgba[i + 2] = out.rgba[i];
    // Alpha is forced opaque, so the result does not carry the mask's own alpha into a comparison.
    out.rgba[i + 3] = 255;
  }
  return out;
}

int MaxDifference(const Image& a, const Image& b) {
  int worst = 0;
  // Bytes are promoted to int before subtracting, so 20 - 230 is -210 and counts as 210. Only the
  // common length is compared; a size mismatch is not reported.
  for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
  return worst;
}

size_t CountDifferent(const Image& a, const Image& b, int tolerance) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    for (int c = 0; c < 4; ++c) {
      if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
        ++n;
        // One channel over the tolerance is enough; leaving the loop here counts the pixel once.
        break;
      }
    }
  }
  return n;
}

std::unique_ptr<vesk::Texture2D> Upload(const Image& image) {
  auto t = std::make_unique<vesk::Texture2D>(image.width, image.height);
  t->LoadRawTextureData(image.rgba);
  t->Apply();
  return t;
}

Image ReadBack(vesk::RenderTexture& target) {
  return vesk::test::ReadTexture(target.nativeTextureId(), target.width(), target.height());
}

void WriteForReview(const std::string& name, const Image& image) { vesk::test::WriteForReview(name, image); }

// Everything the rig keeps alive between calls. Members are destroyed in reverse order, so the
// scene goes before the mask textures, which the stage receives as raw pointers.
struct WarpRig::Gpu {
  int width, height;
  TextureLoader masks;
  std::shared_ptr<vesk::Texture2D> mask1, mask2, mask3;
  std::unique_ptr<vesk::Texture2D> picture, personMask, stale;
  vesk::RenderTexture input, output, maskInput, maskOutput;
  vesk::Scene scene;
  vesk::RenderTexture view;
  vesk::Camera* camera = nullptr;
  vesk::CommandBuffer commands{"reshape test"};
  vesk::VertexCapture capture;
  IDPhotoDeformation* stage = nullptr;
  vesk::SceneObject* holder = nullptr;

  Gpu(int w, int h, int mw, int mh)
      : width(w), height(h), input(w, h), output(w, h), maskInput(mw, mh), maskOutput(mw, mh), view(w, h) {}
};

WarpRig::WarpRig(const Image& picture, const VeskEditEngine::VeskFaceFeature& face, const Image* personMask) {
  UseSourceAssets();
  // The mask targets take the person mask's own size, which may differ from the picture's; without
  // a mask they match the picture.
  const int mw = personMask ? personMask->width : picture.width;
  const int mh = personMask ? personMask->height : picture.height;
  gpu_ = std::make_unique<Gpu>(picture.width, picture.height, mw, mh);
  Gpu& g = *gpu_;
  g.mask1 = g.masks.LoadResource("Common/Textures/Mask/deforamtionMask_1");
  g.mask2 = g.masks.LoadResource("Common/Textures/Mask/deforamtionMask_2");
  g.mask3 = g.masks.LoadResource("Common/Textures/Mask/deforamtionMask_3");
  g.picture = Upload(picture);
  // What the output targets hold before each run: transparent magenta, which no test
  // picture has, so a pixel the stage leaves undrawn shows.
  g.stale = Upload(Image{1, 1, {255, 0, 255, 0}});
  g.personMask = Upload(personMask ? *personMask : Image{mw, mh, std::vector<uint8_t>(size_t(mw) * mh * 4, 255)});

  vesk::SceneObject& cameraObject = vesk::SceneObject::Create(g.scene, "camera");
  g.camera = &cameraObject.AddComponent<vesk::Camera>();
  // Half the picture's height makes one world unit one pixel: for 512 rows the view spans -256 to
  // 256, the same centred space as the landmarks.
  g.camera->orthographicSize = g.height * 0.5f;
  g.camera->farClipPlane = kFarClip;
  g.camera->SetTargetTexture(&g.view);

  g.holder = &vesk::SceneObject::Create(g.scene, "deformation");
  g.stage = &g.holder->AddComponent<IDPhotoDeformation>();
  g.stage->Prepare({float(g.width), float(g.height)}, face, nullptr, g.mask1.get(), g.mask2.get(), g.mask3.get());
}

// Defined here because the unique_ptr can delete Gpu only where that type is complete; the header
// just declares it.
WarpRig::~WarpRig() = default;

IDPhotoDeformation& WarpRig::stage() { return *gpu_->stage; }
bool WarpRig::masksLoaded() const { return gpu_->mask1 && gpu_->mask2 && gpu_->mask3; }

// Inputs and outputs are refilled on each call, so no run sees pixels left by the one before.
WarpRig::Result WarpRig::Run() {
  Gpu& g = *gpu_;
  vesk::Graphics::Blit(g.picture.get(), &g.input);
  vesk::Graphics::Blit(g.personMask.get(), &g.maskInput);
  vesk::Graphics::Blit(g.stale.get(), &g.output);
  vesk::Graphics::Blit(g.stale.get(), &g.maskOutput);
  vesk::RenderTexture::SetActive(nullptr);
  // Drops the commands recorded by the previous run, which would otherwise be replayed with the
  // new ones.
  g.commands.Clear();
  g.stage->Repaint(g.commands, &g.input, &g.output, &g.maskInput, &g.maskOutput);
  g.camera->AddCommandBuffer(vesk::CameraEvent::AfterEverything, &g.commands);
  g.camera->Render();
  // Detached after rendering, so the next run does not attach the same list a second time.
  g.camera->RemoveAllCommandBuffers();
  return {ReadBack(g.output), ReadBack(g.maskOutput)};
}

// Mesh positions are fractions centred on 0, so (0, 0) in a 512 x 512 picture becomes (256, 256).
// Without a deformation component the result is empty.
Points WarpRig::RestVertices() {
  Points points;
  auto* component = gpu_->stage->currentDeformationChildComponent.get();
  if (!component) return points;
  for (const vesk::Vector3& v : component->DeformationMesh()->vertices()) {
    points.push_back({(v.x + 0.5f) * gpu_->width, (v.y + 0.5f) * gpu_->height});
  }
  return points;
}

Points WarpRig::WarpedVertices() {
  Gpu& g = *gpu_;
  Points points;
  auto* component = g.stage->currentDeformationChildComponent.get();
  if (!component) return points;
  // Tests also call this without Run, after changing settings, so the material's arrays are
  // updated before the capture.
  component->UpdateMaterialArrayPara();
  // Clip space back to picture pixels: the camera maps the picture onto -1 .. 1.
  const vesk::Matrix4x4 viewProjection = g.camera->projectionMatrix() * g.camera->worldToCameraMatrix();
  for (const vesk::Vector4& p : g.capture.Positions(*component->DeformationMesh(), *component->DeformationMaterial(),
                                                     g.stage->drawMeshMatrix, viewProjection)) {
    // Divides by w, then maps to pixels: x / w = 0.5 at width 512 gives 1.5 * 0.5 * 512 = 384.
    points.push_back({(p.x / p.w + 1) * 0.5f * g.width, (p.y / p.w + 1) * 0.5f * g.height});
  }
  return points;
}

}  // namespace reshape_test
