/*
 * Paints or loads test portraits, copies them into GPU targets and runs the ID-photo component on
 * them frame by frame against a recording host. SetUp builds the runtime, the component and a
 * camera. Prepare then hands them a picture, and Frames moves the clock that drives everything
 * else. Results come back as pixels read from textures or as entries in the host's log. The
 * fixture owns the picture, meshes and camera target that the component receives as raw pointers,
 * so TearDown cleans the component up before releasing them.
 */
#include "main_test_fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "face_model/detected_face_data.h"
#include "face_model/face_mesh_data.h"
#include "face_model/test_data.h"
#include "id_photo/id_photo_template.h"
#include "platform/gl/draw_ops.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/image_file.h"
#include "platform/scene/scene_object.h"

namespace idphoto_test {

namespace {

using vesk::Vector2;

// Landmarks of the sample's first face in picture pixels from the bottom left.
std::vector<Vector2> SamplePixels(int width, int height) {
  std::vector<Vector2> points;
  const auto& sample = VeskEditEngine::kEditorLandmarkSample;
  // The sample stores x and y interleaved as fractions of the picture, so point j sits at 2j and
  // 2j + 1; a fraction of 0.5 on 512 pixels gives 256.
  for (int j = 0; j < 106; ++j) points.push_back({sample[2 * j] * width, sample[2 * j + 1] * height});
  return points;
}

struct Box {
  float x0, y0, x1, y1;
  // Tests against the ellipse inscribed in the box, border included. A box with no width or height
  // contains no point, because the division gives infinity or NaN and the comparison fails.
  bool inEllipse(float x, float y) const {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
  }
};

// Bounds the points from `from` to `to`, both included. `grow` is a fraction of the size added on
// each side: 0.1 turns a width of 100 into 120.
Box BoxOf(const std::vector<Vector2>& p, int from, int to, float grow = 0) {
  Box b{p[from].x, p[from].y, p[from].x, p[from].y};
  for (int i = from; i <= to; ++i) {
    b.x0 = std::min(b.x0, p[i].x), b.x1 = std::max(b.x1, p[i].x);
    b.y0 = std::min(b.y0, p[i].y), b.y1 = std::max(b.y1, p[i].y);
  }
  const float gx = (b.x1 - b.x0) * grow, gy = (b.y1 - b.y0) * grow;
  return {b.x0 - gx, b.y0 - gy, b.x1 + gx, b.y1 + gy};
}

// The clamp has to come before the cast, since converting an out-of-range float to uint8_t is
// undefined; fractions are cut off.
uint8_t Clamp(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

vesk::Image SyntheticPortrait(int width, int height) {
  vesk::Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  const auto p = SamplePixels(width, height);
  Box face = BoxOf(p, 0, 32);
  // y grows upwards here, so raising y1 extends the head at the top: a contour 200 high gains 90.
  face.y1 += (face.y1 - face.y0) * 0.45f;  // the contour ends at the eyes: add the forehead
  const Box leftEye = BoxOf(p, 52, 57, 0.1f), rightEye = BoxOf(p, 58, 63, 0.1f);
  const Box brows = BoxOf(p, 33, 42, 0.05f), lips = BoxOf(p, 84, 95, 0.05f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = image.pixel(x, y);
      float r = 70 + 60.0f * y / height, g = 90 + 50.0f * y / height, b = 120 + 40.0f * x / width;
      const float fx = x + 0.5f, fy = y + 0.5f;
      // Later features overwrite earlier ones: skin first, then eyes, lips and brows. All of them
      // are painted only inside the head ellipse.
      if (face.inEllipse(fx, fy)) {
        // Deterministic fine texture, like pores.
        const float grain = float((x * 73856093u ^ y * 19349663u) % 13) - 6;
        // The grain is a whole number from -6 to 6, the same for all three channels, so red stays
        // within 199 to 211 and the picture is identical on every run.
        r = 205 + grain, g = 160 + grain, b = 135 + grain;
        if (leftEye.inEllipse(fx, fy) || rightEye.inEllipse(fx, fy)) r = 40, g = 35, b = 35;
        if (lips.inEllipse(fx, fy)) r = 180, g = 70, b = 80;
        // Brows fill a rectangle rather than an ellipse, limited to the rows above the mean top of
        // the two eye boxes so that they don't spill onto the lids.
        if (fy > brows.y0 && fy < brows.y1 && fx > brows.x0 && fx < brows.x1 &&
            !leftEye.inEllipse(fx, fy) && !rightEye.inEllipse(fx, fy) && fy > (leftEye.y1 + rightEye.y1) / 2) {
          r = 60, g = 45, b = 40;
        }
      }
      px[0] = Clamp(r), px[1] = Clamp(g), px[2] = Clamp(b), px[3] = 255;
    }
  }
  return image;
}

std::optional<vesk::Image> RealPortrait() {
  const std::string path = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  if (!std::filesystem::exists(path)) return std::nullopt;
  return vesk::ImageFile::Read(path);
}

Difference Compare(const vesk::Image& a, const vesk::Image& b) {
  Difference d;
  // Pictures of different sizes count as maximally different, which also keeps the loop from
  // indexing past the smaller one.
  if (a.width != b.width || a.height != b.height) return {255, 255};
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    const int diff = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    d.max = std::max(d.max, diff);
    sum += diff;
  }
  // Alpha is skipped above, hence three channels per pixel: in a 2 x 1 picture, one channel off by
  // 12 gives a max of 12 and a mean of 12 / 6 = 2.
  d.mean = sum / (double(a.width) * a.height * 3);
  return d;
}

vesk::Image ReadTarget(vesk::RenderTexture& target) {
  return vesk::test::ReadTexture(target.nativeTextureId(), target.width(), target.height());
}

std::unique_ptr<vesk::RenderTexture> TargetFromImage(const vesk::Image& image) {
  vesk::Texture2D texture(image.width, image.height);
  texture.LoadRawTextureData(image.rgba);
  texture.Apply();
  auto target = std::make_unique<vesk::RenderTexture>(image.width, image.height);
  target->Create();
  // The active target is global state, so it is put back after the blit and the caller's rendering
  // continues where it was.
  vesk::RenderTexture* previous = vesk::RenderTexture::active();
  vesk::Graphics::Blit(&texture, target.get());
  vesk::RenderTexture::SetActive(previous);
  return target;
}

void ComponentFixture::SetUp() {
  vesk::test::GlTest::SetUp();
  runtime = std::make_unique<vesk::Runtime>();
  scope.emplace(*runtime);
  channel.emplace(&host);
  // Cameras draw only through this hook, so nothing they render appears until a frame is run.
  runtime->SetRenderHook([this] { vesk::Camera::RenderAll(runtime->scene()); });
  runtime->SetAfterFrameHook([] { vesk::RenderTexture::TickTemporaryPool(); });

  vesk::SceneObject& root = *VeskEditEngine::IDPhoto::CreateIDPhotoTemplate(runtime->scene(), nullptr);
  main = root.GetComponent<VeskEditEngine::IDPhoto::IDPhotoMain>();
  vesk::SceneObject& cameraObject = vesk::SceneObject::Create(runtime->scene(), "ExtensionRenderCamera");
  camera = &cameraObject.AddComponent<vesk::Camera>();
  camera->clearFlags = vesk::CameraClearFlags::Nothing;

  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterized tests have slashes in their names, which would otherwise turn into nested
  // folders.
  std::replace(name.begin(), name.end(), '/', '_');
  // Per process: test binaries of several build folders may run at the same time.
  tempDir = (std::filesystem::temp_directory_path() / ("vesk_idphoto_" + std::to_string(::getpid()) + "_" + name))
                .string();
  std::filesystem::remove_all(tempDir);
  std::filesystem::create_directories(tempDir);
}

void ComponentFixture::TearDown() {
  // Must come first: the component was given raw pointers to the meshes and targets released
  // below. The host channel, scope and runtime then go in the reverse order of SetUp.
  if (main) main->Cleanup(true);
  meshes.clear();
  source.reset();
  cameraTarget.reset();
  channel.reset();
  scope.reset();
  runtime.reset();
  std::filesystem::remove_all(tempDir);
}

void ComponentFixture::Prepare(const vesk::Image& picture, bool withFace) {
  source = TargetFromImage(picture);
  cameraTarget = std::make_unique<vesk::RenderTexture>(64, 64);
  camera->SetTargetTexture(cameraTarget.get());
  // Half the picture height makes one world unit one pixel: 512 rows span -256 to 256. The aspect
  // is set explicitly because the 64 x 64 camera target doesn't have the picture's proportions.
  camera->orthographicSize = picture.height / 2.0f;
  camera->aspect = float(picture.width) / float(picture.height);

  faces.clear();
  meshes.clear();
  if (withFace) {
    std::vector<VeskEditEngine::FaceMeshData> data;
    VeskEditEngine::DetectedFaceData(VeskEditEngine::TestData(), {picture.width, picture.height}, faces, data);
    for (const auto& d : data) {
      auto mesh = std::make_unique<vesk::Mesh>();
      mesh->SetVertices(d.vertices);
      mesh->SetUVs(0, d.uvs);
      mesh->SetTriangles(d.triangles);
      meshes.push_back(std::move(mesh));
    }
  }
  // Only borrowed pointers are passed on; `meshes` keeps the ownership and has to stay unchanged
  // while the component uses them.
  std::vector<vesk::Mesh*> meshPointers;
  for (auto& m : meshes) meshPointers.push_back(m.get());
  main->Prepare(source.get(), camera, {picture.width, picture.height}, {1080, 1920}, faces, meshPointers,
                [this](vesk::Material* m) {
                  completedMaterial = m;
                  ++completedCalls;
                });
}

void ComponentFixture::Frames(int count) {
  for (int i = 0; i < count; ++i) {
    // Time carries on across calls in steps of 1/60 s, so three frames advance it by 0.05 s
    // whether run together or one by one.
    time_ += 1.0 / 60;
    runtime->RunFrame(time_);
  }
}

std::vector<vesk::RecordingHostChannel::Entry> ComponentFixture::HostCalls(const std::string& method) const {
  std::vector<vesk::RecordingHostChannel::Entry> calls;
  for (const auto& e : host.log()) {
    if (e.methodName == method) calls.push_back(e);
  }
  return calls;
}

vesk::Image ComponentFixture::ReadChain(VeskEditEngine::IDPhoto::ChainImage image) const {
  vesk::Texture* texture = main->ChainTexture(image);
  // A chain image the component doesn't currently hold reads as an empty picture.
  if (texture == nullptr) return {};
  return vesk::test::ReadTexture(texture->nativeTextureId(), texture->width(), texture->height());
}

bool ComponentFixture::FramesUntil(const std::string& method, size_t count, int maxFrames) {
  // The log is checked before each frame, so calls already recorded count and may mean that no
  // frame runs at all.
  for (int i = 0; i < maxFrames && HostCalls(method).size() < count; ++i) {
    Frames(1);
    // The worker may still be writing: give it a moment between frames.
    if (HostCalls(method).size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return HostCalls(method).size() >= count;
}

uint64_t ComponentFixture::DrawsOver(int count) {
  const uint64_t before = vesk::gl::DrawsIssued();
  Frames(count);
  return vesk::gl::DrawsIssued() - before;
}

void ComponentFixture::FrameWith(std::function<void()> action) {
  // The action is a coroutine parameter, not a capture: parameters live in the coroutine frame,
  // whereas this temporary lambda is gone before the task resumes. The wait defers the action to
  // the frame run below.
  vesk::StartTask("test action", [](std::function<void()> act) -> vesk::Task {
    co_await vesk::WaitForNextFrame{};
    act();
  }(std::move(action)));
  Frames(1);
}

std::string ComponentFixture::OutputPath(const std::string& name) const { return tempDir + "/" + name; }

}  // namespace idphoto_test
