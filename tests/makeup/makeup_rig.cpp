/*
 * Drives the makeup stage without the application around it. The constructor sets up a runtime,
 * the stage's input textures and the stage itself; ApplyStyle sends a style and pumps frames until
 * its packages have been handled; Run records the stage's commands, lets a camera execute them and
 * reads the output back. Time is simulated, so frames pass only when Frames or Pump is called. The
 * free functions below load the portrait and compare images pixel by pixel.
 */
#include "makeup_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "face_model/eye_mouth_state.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/camera.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "support/gl_test_context.h"

namespace makeup_test {

namespace {
// Handed to the stage as it is and doubled for the far plane of the camera in Run; the two uses
// must stay in step.
constexpr float kHalfFar = 500;
}

MakeupRig::MakeupRig(const skin_test::Face& face) : face_(face) {
  runtime_ = std::make_unique<vesk::Runtime>();
  scope_.emplace(*runtime_);
  rig_ = std::make_unique<skin_test::StageRig>(face);
  // The stage samples the unchanged picture; the component gives it its own target.
  unchanged_ = std::make_unique<vesk::RenderTexture>(face.picture.width, face.picture.height);
  vesk::Graphics::Blit(&rig_->source(), unchanged_.get());
  vesk::RenderTexture::SetActive(nullptr);
  stage_ = std::make_unique<VeskEditEngine::IDPhoto::IDPhotoMakeup>();
  // Eye openness, as face intake derives it from the landmarks.
  VeskEditEngine::VeskFaceFeature faceData = face.faceData;
  // Works on a copy, so the shared face keeps its data. With fewer than 106 landmarks both factors
  // fall back to 1.
  if (faceData.OrgPoints.size() >= 106) faceData.EyeOpenFactor = VeskEditEngine::ComputeEyeOpenFactor(faceData.OrgPoints);
  else faceData.EyeOpenFactor = {1, 1};
  stage_->Prepare(unchanged_.get(), &rig_->blurred(), face.mesh.get(), faceData, kHalfFar);
  stage_->SetFaceMaskTexture(&rig_->faceMask());
}

MakeupRig::~MakeupRig() {
  // The stage goes first, while the runtime, its scope and the textures it was given still exist.
  // The textures are members and are freed after this body.
  stage_.reset();
  scope_.reset();
  runtime_.reset();
}

void MakeupRig::Frames(int count) {
  for (int i = 0; i < count; ++i) {
    // The clock carries on across calls, so the runtime sees time moving forward by a sixtieth of
    // a second per frame.
    time_ += 1.0 / 60;
    runtime_->RunFrame(time_);
  }
}

void MakeupRig::Pump(int frames) {
  for (int i = 0; i < frames; ++i) {
    // Frames take no time here: let the worker finish what it holds before the next one.
    runtime_->worker().WaitAll();
    Frames(1);
  }
}

bool MakeupRig::ApplyStyle(const std::string& makeupArgs, int maxFrames) {
  // "0.5|a.zip,1" splits into strength 0.5 and config "a.zip,1". Without a bar the whole text is
  // read as the strength and the config is empty.
  const size_t bar = makeupArgs.find('|');
  const float strength = std::strtof(makeupArgs.substr(0, bar).c_str(), nullptr);
  const std::string config = bar == std::string::npos ? "" : makeupArgs.substr(bar + 1);
  stage_->Reset();
  bool done = false;
  stage_->SetStyleMakeupInfos(config, [&] {
    stage_->SetStyleMakeupStrength(strength);
    done = true;
  });
  // Stops at the first frame that completes the style. If the callback already ran inside
  // SetStyleMakeupInfos, no frame is run.
  for (int i = 0; i < maxFrames && !done; ++i) Pump(1);
  return done;
}

Image MakeupRig::Run() {
  vesk::RenderTexture input(width(), height()), output(width(), height());
  vesk::Graphics::Blit(unchanged_.get(), &input);
  vesk::RenderTexture::SetActive(nullptr);
  vesk::CommandBuffer commands("makeup test");
  stage_->Repaint(commands, &input, &output);
  vesk::Scene scene;
  vesk::RenderTexture view(width(), height());
  auto& camera = vesk::SceneObject::Create(scene, "camera").AddComponent<vesk::Camera>();
  // Half the height makes one world unit one pixel: a picture 800 high gets 400.
  camera.orthographicSize = height() * 0.5f;
  camera.aspect = float(width()) / float(height());
  camera.farClipPlane = kHalfFar * 2;
  camera.clearFlags = vesk::CameraClearFlags::Nothing;
  // The view only gives the camera something to render to; the result is read from `output`, which
  // the recorded commands write.
  camera.SetTargetTexture(&view);
  camera.AddCommandBuffer(vesk::CameraEvent::AfterEverything, &commands);
  camera.Render();
  // The camera was given the address of a local command buffer, so it is detached once it has run.
  camera.RemoveAllCommandBuffers();
  return vesk::test::ReadTexture(output.nativeTextureId(), width(), height());
}

const skin_test::Face* Portrait() {
  static std::optional<skin_test::Face> face;
  // Remembers a failed load too, so later tests skip at once and the reason is printed a single
  // time. The static face also outlives the rigs that keep a reference to it.
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string why;
    face = skin_test::PortraitFace(why);
    if (!face) std::fprintf(stderr, "makeup tests: %s\n", why.c_str());
  }
  return face ? &*face : nullptr;
}

std::string BundledPackagePath(const std::string& name) {
  return std::string(VESK_SOURCE_DIR) + "/assets/makeup/packages/" + name;
}

std::string BundledStyle(const std::string& name) {
  auto text = vesk::Resources::ReadText("makeup/styles/" + name + ".txt");
  if (!text) return {};
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return *text;
}

// Both images must have the same size. Alpha is ignored and the comparison is strict: with a
// threshold of 2, a difference of 2 is unchanged and 3 is changed.
Region Changed(const Image& a, const Image& b, int threshold) {
  Region r(size_t(a.width) * a.height, false);
  for (size_t i = 0; i < r.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])) > threshold) r[i] = true;
    }
  }
  return r;
}

size_t Count(const Region& r) { return size_t(std::count(r.begin(), r.end(), true)); }

double ShareInside(const Region& changed, const Region& region) {
  size_t in = 0, all = 0;
  for (size_t i = 0; i < changed.size(); ++i) {
    if (!changed[i]) continue;
    ++all;
    in += region[i] ? 1 : 0;
  }
  // No changed pixels count as fully inside, which also avoids dividing by zero. With 190 of 200
  // inside the result is 0.95.
  return all == 0 ? 1.0 : double(in) / double(all);
}

}  // namespace makeup_test
