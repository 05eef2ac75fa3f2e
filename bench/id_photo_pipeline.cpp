// The ID-photo chain's draws at 1200 x 1600 and 3000 x 4000, the face mask set: each stage
// alone and the whole chain, every run finished on the GPU. Each figure is also given as a
// ratio ("x_copies") to one plain full-size copy, itself finished, measured in the same
// run, so the stage cost reads as "so many copies' worth" (goals: skin smoothing 4, face
// optimisation 3, the whole chain 8, the first render 20). An idle frame (nothing changed) against
// one full-size copy: it should cost next to nothing and draw nothing. The frame that asks
// for a 3000 x 4000 save against a plain read-back of its pixels. Then the first render of a 3000 x 4000 photo, from the component's preparation
// to the host hearing "reportInitRendererComplete", against one full-size copy, with the
// GL memory the component holds for it; and the same through the whole engine, from the
// source message on. Outputs are checked after timing, so a fast wrong path fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "face_model/detected_face_data.h"
#include "face_model/face_mask.h"
#include "face_model/face_mesh_data.h"
#include "face_model/test_data.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_main.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "id_photo/id_photo_template.h"
#include "platform/gl/draw_ops.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/read_back.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "engine/engine.h"
#include "platform/host/host_context.h"
#include "platform/host/host_object.h"
#include "platform/host/host_result.h"
#include "platform/host/recording_host_channel.h"
#include "platform/io/image_file.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"

namespace {

using namespace vesk;
using VeskEditEngine::IDPhoto::ChainImage;
using VeskEditEngine::IDPhoto::IDPhotoMain;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A synthetic portrait: gradient background, a skin-coloured head with fine texture where
// the sample landmarks put the face (they are normalised, so any size works).
Image PortraitImage(int width, int height) {
  Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  const auto& s = VeskEditEngine::kEditorLandmarkSample;
  float x0 = 1, x1 = 0, y0 = 1, y1 = 0;
  for (int j = 0; j <= 32; ++j) {
    x0 = std::min(x0, s[2 * j]), x1 = std::max(x1, s[2 * j]);
    y0 = std::min(y0, s[2 * j + 1]), y1 = std::max(y1, s[2 * j + 1]);
  }
  y1 += (y1 - y0) * 0.45f;
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
      const float dx = (u - cx) / rx, dy = (v - cy) / ry;
      const int grain = int((x * 73856093u ^ y * 19349663u) % 13) - 6;
      if (dx * dx + dy * dy <= 1) {
        p[0] = uint8_t(205 + grain), p[1] = uint8_t(160 + grain), p[2] = uint8_t(135 + grain);
      } else {
        p[0] = uint8_t(70 + 60 * v), p[1] = uint8_t(90 + 50 * v), p[2] = uint8_t(120 + 40 * u);
      }
      p[3] = 255;
    }
  }
  return image;
}

std::unique_ptr<Texture2D> Portrait(int width, int height) {
  const Image image = PortraitImage(width, height);
  auto picture = std::make_unique<Texture2D>(width, height);
  picture->LoadRawTextureData(image.rgba);
  picture->Apply();
  return picture;
}

// A person mask for the portrait: the head and shoulders (white) on black.
Image PersonMask() {
  Image mask{256, 320, std::vector<uint8_t>(256 * 320 * 4, 255)};
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = mask.pixel(x, y);
      const float dx = (x - 128) / 80.0f, dy = (y - 150) / 130.0f;
      if (dx * dx + dy * dy > 1 && y > 60) p[0] = p[1] = p[2] = 0;
    }
  }
  return mask;
}

// The face mask as the scene renders it, on the GPU: each mask image drawn through the
// face mesh into a panel of the picture's aspect, the three panels side by side. Null
// when the mask images or the shader are missing.
std::unique_ptr<RenderTexture> FaceMask(Mesh& mesh, int w, int h) {
  const VeskEditEngine::FaceMaskSize size = VeskEditEngine::ComputeFaceMaskSize({w, h});
  auto shader = Shader::Find("VeskEditEngine/Common/FaceMask");
  if (!shader) return nullptr;
  auto mask = std::make_unique<RenderTexture>(size.width(), size.height);
  Scene scene;
  RenderTexture panel(size.panelWidth, size.height);
  Camera& camera = SceneObject::Create(scene, "mask camera").AddComponent<Camera>();
  camera.orthographicSize = h * 0.5f;
  camera.aspect = float(w) / float(h);
  camera.backgroundColor = Color::clear();
  camera.SetTargetTexture(&panel);
  for (int i = 0; i < 3; ++i) {
    const auto image = VeskEditEngine::LoadFaceMaskImage(i);
    if (!image) return nullptr;
    Texture2D texture(image->width, image->height);
    texture.LoadRawTextureData(image->rgba);
    texture.Apply();
    Material material(shader);
    material.SetMainTexture(&texture);
    CommandBuffer commands;
    commands.DrawMesh(&mesh, Matrix4x4::Translate({0, 0, camera.farClipPlane * 0.5f}), &material);
    commands.BlitRegion(&panel, mask.get(), {float(i * size.panelWidth), 0, float(size.panelWidth), float(size.height)},
                        nullptr);
    camera.AddCommandBuffer(CameraEvent::AfterEverything, &commands);
    camera.Render();
    camera.RemoveAllCommandBuffers();
  }
  return mask;
}

constexpr const char* kSettings =
    "mopi,0.7|meibai,0.4|jili,0.3|fuse,0.3|baiya,0.5|quban,0.6|youguang,0.4|liangyan,0.3|yandai,0.5|"
    "heiyanquan,0.5###2,438EDB,FFFFFF";

// One prepared ID-photo component, as the scene controller would hold it.
class World {
 public:
  World(int width, int height) : width_(width), height_(height) {
    if (!Context()) return;
    runtime_ = std::make_unique<Runtime>();
    scope_.emplace(*runtime_);
    channel_.emplace(&host);
    runtime_->SetRenderHook([this] { Camera::RenderAll(runtime_->scene()); });
    runtime_->SetAfterFrameHook([] { RenderTexture::TickTemporaryPool(); });
    SceneObject& root = *VeskEditEngine::IDPhoto::CreateIDPhotoTemplate(runtime_->scene(), nullptr);
    main = root.GetComponent<IDPhotoMain>();
    camera = &SceneObject::Create(runtime_->scene(), "ExtensionRenderCamera").AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::Nothing;
    cameraTarget_ = std::make_unique<RenderTexture>(64, 64);
    camera->SetTargetTexture(cameraTarget_.get());
    camera->orthographicSize = height / 2.0f;
    camera->aspect = float(width) / float(height);

    picture_ = Portrait(width, height);
    std::vector<VeskEditEngine::FaceMeshData> data;
    VeskEditEngine::DetectedFaceData(VeskEditEngine::TestData(), {width, height}, faces_, data);
    for (const auto& d : data) {
      auto mesh = std::make_unique<Mesh>();
      mesh->SetVertices(d.vertices);
      mesh->SetUVs(0, d.uvs);
      mesh->SetTriangles(d.triangles);
      meshes_.push_back(std::move(mesh));
    }
    maskPath_ = (std::filesystem::temp_directory_path() / "vesk_bench_idphoto_mask.png").string();
    ImageFile::WritePng(maskPath_, PersonMask());
  }

  ~World() {
    if (main) main->Cleanup(true);
    meshes_.clear();
    source_.reset();
    faceMask_.reset();
    channel_.reset();
    scope_.reset();
    runtime_.reset();
    if (!maskPath_.empty()) std::filesystem::remove(maskPath_);
    // The next run starts from nothing, as a freshly started engine would.
    Graphics::ReleaseCachedResources();
  }

  // One context for the whole process: the graphics layer's caches belong to it.
  static gl::EglContext* Context() {
    static std::unique_ptr<gl::EglContext> context = gl::EglContext::CreateSurfaceless();
    if (context && !context->isCurrent()) context->MakeCurrent();
    return context.get();
  }

  bool ok() const { return main != nullptr; }

  // Prepared with the settings applied (not yet drawn); false, the run skipped, without GL.
  bool Start(benchmark::State& state) {
    if (!ok()) {
      state.SkipWithError("no GL context");
      return false;
    }
    Prepare();
    if (!faceMask_) {
      state.SkipWithError("no face mask (mask images or shader missing)");
      return false;
    }
    Settings();
    return true;
  }

  // Prepares the component on a fresh copy of the picture (preparation writes into it).
  void Prepare() {
    if (main->isPrepared()) main->Cleanup(true);
    source_ = std::make_unique<RenderTexture>(width_, height_);
    source_->Create();
    Graphics::Blit(picture_.get(), source_.get());
    std::vector<Mesh*> meshes;
    for (auto& m : meshes_) meshes.push_back(m.get());
    main->Prepare(source_.get(), camera, {width_, height_}, {1080, 1920}, faces_, meshes, {});
    if (!faceMask_) faceMask_ = FaceMask(*meshes_[0], width_, height_);
    if (faceMask_) main->SetFaceMaskTexture(faceMask_.get());
  }

  void Settings() {
    main->SetBackgroundMaskTexture(maskPath_, 256, 320, 15);
    main->SetRenderingParams(kSettings);
  }

  void Frame() {
    time_ += 1.0 / 60;
    runtime_->RunFrame(time_);
  }

  bool Reported() const {
    for (const auto& e : host.log()) {
      if (e.methodName == "reportInitRendererComplete") return true;
    }
    return false;
  }

  RenderTexture& source() { return *source_; }
  int width() const { return width_; }
  int height() const { return height_; }

  RecordingHostChannel host;
  IDPhotoMain* main = nullptr;
  Camera* camera = nullptr;

 private:
  int width_, height_;
  std::unique_ptr<Runtime> runtime_;
  std::optional<Runtime::Scope> scope_;
  std::optional<ScopedHostChannel> channel_;
  std::unique_ptr<RenderTexture> cameraTarget_;
  std::unique_ptr<Texture2D> picture_;
  std::unique_ptr<RenderTexture> source_;
  std::unique_ptr<RenderTexture> faceMask_;
  std::vector<VeskEditEngine::VeskFaceFeature> faces_;
  std::vector<std::unique_ptr<Mesh>> meshes_;
  std::string maskPath_;
  double time_ = 0;
};

Color32 TopLeft(RenderTexture& target) {
  Texture2D corner(1, 1);
  const ActiveTargetScope bound(&target);
  corner.ReadPixels({2, float(target.height() - 3), 1, 1}, 0, 0);
  return corner.GetPixels32()[0];
}

size_t DrawCount(const CommandBuffer& list) {
  size_t n = 0;
  for (const Command& c : list.commands()) {
    if (std::holds_alternative<command::Blit>(c) || std::holds_alternative<command::CopyTexture>(c) ||
        std::holds_alternative<command::DrawMesh>(c)) {
      ++n;
    }
  }
  return n;
}

// Median seconds of one plain copy of a width x height target, each copy finished on the
// GPU on its own (copies issued back to back and finished once are partly dropped by a
// software rasteriser, which would flatter every ratio against them).
double CopySeconds(int width, int height) {
  RenderTexture from(width, height), to(width, height);
  from.Create();
  to.Create();
  Graphics::Blit(&from, &to);
  Graphics::Finish();
  std::vector<double> times;
  for (int run = 0; run < 7; ++run) {
    const auto start = Clock::now();
    Graphics::Blit(&from, &to);
    Graphics::Finish();
    times.push_back(Seconds(start, Clock::now()));
  }
  return Median(times);
}

enum Stage { kTotal, kSoftSkin, kFaceOptimize, kBackground, kSticker, kMakeup, kReshaping };
const char* const kStageNames[] = {"whole chain", "skin smoothing", "face optimisation", "background", "sticker",
                                   "makeup",      "reshaping"};

// A stage's view of the component's chain images, as the chain hands them over.
class BenchTextures final : public VeskEditEngine::IDPhoto::ChainTextures {
 public:
  explicit BenchTextures(const IDPhotoMain& m) : m_(m) {}
  Texture* Read(ChainImage image) const override { return m_.ChainTexture(image); }
  RenderTexture* Write(ChainImage image) const override { return m_.ChainTarget(image); }
  // As in a whole run: every input freshly made, so an in-place stage keeps it again.
  bool Holds(ChainImage) const override { return true; }

 private:
  const IDPhotoMain& m_;
};

// The commands of one stage, recorded as the chain records them: none for a stage that is
// neutral now (reshaping without a setting), which the chain passes through.
void RecordStage(const IDPhotoMain& m, Stage stage, CommandBuffer& list) {
  const auto& s = m.stages();
  using VeskEditEngine::IDPhoto::ChainStage;
  ChainStage* const stages[] = {s.SoftSkin, s.FaceOptimize, s.ChangeBackground, s.Sticker, m.makeupStage(),
                                m.reshapingStage()};
  // A neutral stage is passed through by the chain, never recorded.
  ChainStage* const chosen = stages[stage - 1];
  if (chosen != nullptr && !chosen->IsNeutral()) chosen->Record(list, BenchTextures(m));
}

void BM_IDPhotoReplay(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const Stage stage = Stage(state.range(2));
  state.SetLabel(kStageNames[stage]);
  log::setSink([](log::Level, std::string_view) {});  // the chain logs every recording
  {
    World world(width, height);
    if (!world.Start(state)) return;
    world.Frame();  // records and runs the chain once: every target holds its content
    world.Frame();  // ... and the component's list is empty again
    IDPhotoMain& m = *world.main;
    // One stage: the camera replays only its list. The whole chain: a strength change,
    // which records every stage again, and the frame that runs it.
    CommandBuffer list("bench");
    if (stage != kTotal) RecordStage(m, stage, list);
    world.camera->AddCommandBuffer(CameraEvent::AfterEverything, &list);
    size_t draws = DrawCount(list);
    if (stage == kTotal) {
      const uint64_t before = gl::DrawsIssued();
      m.SetStrengthWithMode(2, "mopi", 0.6f, true);
      world.Frame();
      draws = size_t(gl::DrawsIssued() - before);
    }
    for (int i = 0; i < 2; ++i) world.camera->Render();  // warm up
    Graphics::Finish();

    double total = 0;
    int run = 0;
    for (auto _ : state) {
      if (stage == kTotal) m.SetStrengthWithMode(2, "mopi", ++run % 2 ? 0.7f : 0.6f, true);
      const auto start = Clock::now();
      if (stage == kTotal) world.Frame();
      else world.camera->Render();
      Graphics::Finish();
      const double t = Seconds(start, Clock::now());
      state.SetIterationTime(t);
      total += t;
    }
    world.camera->RemoveCommandBuffer(CameraEvent::AfterEverything, &list);
    state.counters["draws"] = double(draws);
    state.counters["x_copies"] = (total / double(state.iterations())) / CopySeconds(width, height);

    // The whole chain must have replaced the background: the top-left corner is far from
    // the person and now holds the gradient's top colour.
    if (stage == kTotal) {
      const Color32 c = TopLeft(*dynamic_cast<RenderTexture*>(m.ChainTexture(ChainImage::Output)));
      if (std::abs(int(c.r) - 0x43) > 6 || std::abs(int(c.b) - 0xDB) > 6) {
        state.SkipWithError("the replayed chain did not replace the background");
      }
    }
  }
  log::setSink({});
}

// A frame in which nothing changed, against one plain full-size copy. The component
// records nothing and issues no draw, while the canvas keeps showing the result.
void BM_IDPhotoIdleFrame(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  log::setSink([](log::Level, std::string_view) {});
  {
    World world(width, height);
    if (!world.Start(state)) return;
    for (int i = 0; i < 3; ++i) world.Frame();
    Graphics::Finish();
    const uint64_t drawsBefore = gl::DrawsIssued();
    double total = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      world.Frame();
      Graphics::Finish();
      const double t = Seconds(start, Clock::now());
      state.SetIterationTime(t);
      total += t;
    }
    const uint64_t draws = gl::DrawsIssued() - drawsBefore;
    state.counters["draws"] = double(draws);
    state.counters["x_copy"] = (total / double(state.iterations())) / CopySeconds(width, height);
    const Color32 c = TopLeft(*dynamic_cast<RenderTexture*>(world.main->ChainTexture(ChainImage::Output)));
    if (draws != 0) state.SkipWithError("an idle frame issued draws");
    if (std::abs(int(c.r) - 0x43) > 6 || std::abs(int(c.b) - 0xDB) > 6) {
      state.SkipWithError("the idle frames lost the result");
    }
  }
  log::setSink({});
}

// The frame that asks for a 3000 x 4000 save of the picture as shown: the final picture
// is composed and read back in it, encoded and written on the worker afterwards. Set
// against a plain read-back of the same pixels in the same run; the limit is 2 x.
void BM_IDPhotoSaveFrame3000x4000(benchmark::State& state) {
  log::setSink([](log::Level, std::string_view) {});
  {
    World world(3000, 4000);
    if (!world.Start(state)) return;
    for (int frames = 0; !world.Reported() && frames < 10; ++frames) world.Frame();
    const std::string path = (std::filesystem::temp_directory_path() / "vesk_bench_idphoto_save.png").string();
    auto& output = *dynamic_cast<RenderTexture*>(world.main->ChainTexture(ChainImage::Output));

    auto saves = [&] {
      size_t n = 0;
      for (const auto& e : world.host.log()) n += e.methodName == "onEditImagedSavedSuccess";
      return n;
    };
    double total = 0, readBack = 0;
    for (auto _ : state) {
      Graphics::Finish();
      auto start = Clock::now();
      world.main->RequestFinalTexture(path, true);
      world.Frame();
      Graphics::Finish();
      const double t = Seconds(start, Clock::now());
      state.SetIterationTime(t);
      total += t;

      state.PauseTiming();
      // The peer: the same pixels read back, nothing else.
      start = Clock::now();
      const Image pixels = ReadBackImage(output);
      Graphics::Finish();
      readBack += Seconds(start, Clock::now());
      benchmark::DoNotOptimize(pixels.rgba.data());
      // The worker finishes the file before the next request.
      const size_t before = saves();
      for (int i = 0; i < 2000 && saves() == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        world.Frame();
      }
      state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["frame_ms"] = total / iterations * 1e3;
    state.counters["read_back_ms"] = readBack / iterations * 1e3;
    state.counters["x_read_back"] = total / readBack;
    state.counters["limit"] = 2;
    const auto saved = ImageFile::Read(path);
    if (!saved || saved->width != 3000 || saved->height != 4000) state.SkipWithError("no 3000 x 4000 PNG was saved");
    std::filesystem::remove(path);
  }
  log::setSink({});
}

void BM_IDPhotoFirstRender3000x4000(benchmark::State& state) {
  log::setSink([](log::Level, std::string_view) {});
  {
    World world(3000, 4000);
    if (!world.ok()) {
      state.SkipWithError("no GL context");
      return;
    }
    double total = 0;
    int frames = 0;
    for (auto _ : state) {
      state.PauseTiming();
      world.host.ClearLog();
      if (world.main->isPrepared()) world.main->Cleanup(true);
      Graphics::Finish();
      state.ResumeTiming();
      const auto start = Clock::now();
      world.Prepare();
      world.Settings();
      frames = 0;
      while (!world.Reported() && frames < 10) {
        world.Frame();
        ++frames;
      }
      Graphics::Finish();
      total += Seconds(start, Clock::now());
      if (!world.Reported()) {
        state.SkipWithError("no reportInitRendererComplete");
        break;
      }
    }
    IDPhotoMain& m = *world.main;
    // The chain's planned targets, the blur copies, the person mask and the brush masks.
    double bytes = double(m.chainTargetCount()) * 3000.0 * 4000.0 * 4;
    for (const Texture* t : {static_cast<Texture*>(m.blurCopy()), static_cast<Texture*>(m.bilateralCopy()),
                             m.ChainTexture(ChainImage::PersonMask), static_cast<Texture*>(m.brushMask())}) {
      if (t) bytes += double(t->width()) * t->height() * 4;
    }
    state.counters["frames"] = frames;
    state.counters["gl_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["x_copies"] = (total / double(state.iterations())) / CopySeconds(3000, 4000);
  }
  log::setSink({});
}

// The app's view of the same first render: from posting the source picture (a 3000 x 4000
// PNG file) to "reportInitRendererComplete", through the whole engine: decoding, the
// working image, face detection through the host (answered with the sample landmarks),
// the component's preparation, the face mask, the person mask and the first full render.
void BM_IDPhotoFirstRenderFromSourceMessage(benchmark::State& state) {
  if (!World::Context()) {
    state.SkipWithError("no GL context");
    return;
  }
  log::setSink([](log::Level, std::string_view) {});
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_bench_idphoto_engine";
  std::filesystem::create_directories(folder);
  const std::string photo = (folder / "photo.png").string(), mask = (folder / "mask.png").string();
  ImageFile::WritePngFast(photo, PortraitImage(3000, 4000));
  ImageFile::WritePng(mask, PersonMask());

  HostObject faces;
  faces.SetInt("faceCount", 1);
  faces.SetFloatArray("pointsPtr", VeskEditEngine::TestData().points);
  HostObject pose;
  pose.SetFloat("yaw", 0).SetFloat("pitch", 0).SetFloat("roll", 0).SetInt("faceID", 1);
  faces.SetObject("face1", pose);

  auto seen = [](const RecordingHostChannel& host, const char* method) {
    for (const auto& e : host.log()) {
      if (e.methodName == method) return true;
    }
    return false;
  };
  int frames = 0;
  double total = 0;
  // Where the time goes, each phase finished on the GPU before the next starts: the frame
  // that takes the source message (decode, upload, working image), the frames up to the
  // component's preparation (face detection, preparation, face mask), then the person
  // mask, the settings and the first full render.
  double sourceSeconds = 0, preparedSeconds = 0, renderSeconds = 0, copySeconds = 0;
  // The launch before the photo, not part of the figure: it warms the first render's shaders.
  double launchSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto channel = std::make_unique<RecordingHostChannel>();
    channel->SetAnswer("editUpdateFaceData", HostResult::Object(faces));
    RecordingHostChannel& host = *channel;
    EngineConfig config;
    config.adoptCurrentContext = true;
    config.folders.persistentDataPath = (folder / "data").string();
    config.folders.temporaryCachePath = (folder / "cache").string();
    std::unique_ptr<Engine> engine = Engine::Create(config, std::move(channel));
    if (!engine) {
      state.SkipWithError("the engine did not start");
      break;
    }
    double t = 0;
    auto frame = [&] {
      t += 1.0 / 60;
      engine->RunFrame(t);
      ++frames;
    };
    const auto launch = Clock::now();
    engine->PostMessage("EditController", "EditEngineLaunch", std::nullopt);
    frame();
    Graphics::Finish();
    launchSeconds += Seconds(launch, Clock::now());
    frames = 0;
    state.ResumeTiming();
    const auto start = Clock::now();

    engine->PostMessage("EditSceneMessageController", "SetEditSourceTexture", "0,0,0," + photo + ",0,4000");
    frame();
    Graphics::Finish();
    const auto sourceTaken = Clock::now();
    while (!seen(host, "tavoEditComponentPrepared") && frames < 60) frame();
    Graphics::Finish();
    const auto prepared = Clock::now();
    engine->PostMessage("EditSceneMessageController", "SetBackgroundMaskTexture", mask + ",256,320,15");
    engine->PostMessage("EditSceneMessageController", "SetRenderingParams", kSettings);
    while (!seen(host, "reportInitRendererComplete") && frames < 120) frame();
    Graphics::Finish();
    const auto rendered = Clock::now();
    total += Seconds(start, rendered);
    sourceSeconds += Seconds(start, sourceTaken);
    preparedSeconds += Seconds(sourceTaken, prepared);
    renderSeconds += Seconds(prepared, rendered);

    state.PauseTiming();
    const bool reported = seen(host, "reportInitRendererComplete");
    engine.reset();
    // The copy is measured right after each run, so a shared machine's load weighs on
    // both alike.
    copySeconds += CopySeconds(3000, 4000);
    state.ResumeTiming();
    if (!reported) {
      state.SkipWithError("no reportInitRendererComplete");
      break;
    }
  }
  state.counters["frames"] = frames;
  if (state.iterations() > 0) {
    const double iterations = double(state.iterations());
    const double copy = copySeconds / iterations;
    state.counters["x_copies"] = (total / iterations) / copy;
    state.counters["source_x"] = (sourceSeconds / iterations) / copy;
    state.counters["prepare_x"] = (preparedSeconds / iterations) / copy;
    state.counters["render_x"] = (renderSeconds / iterations) / copy;
    state.counters["copy_ms"] = copy * 1e3;
    state.counters["launch_ms"] = launchSeconds / iterations * 1e3;
  }
  std::filesystem::remove_all(folder);
  log::setSink({});
}

}  // namespace

BENCHMARK(BM_IDPhotoReplay)
    ->ArgsProduct({{1200}, {1600}, {kTotal, kSoftSkin, kFaceOptimize, kBackground, kSticker, kMakeup, kReshaping}})
    ->ArgsProduct({{3000}, {4000}, {kTotal, kSoftSkin, kFaceOptimize, kBackground, kSticker, kMakeup, kReshaping}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IDPhotoIdleFrame)
    ->Args({1200, 1600})
    ->Args({3000, 4000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IDPhotoSaveFrame3000x4000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IDPhotoFirstRender3000x4000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IDPhotoFirstRenderFromSourceMessage)->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
