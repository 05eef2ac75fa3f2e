#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "face_model/vesk_face_feature.h"
#include "id_photo/chain_image.h"
#include "id_photo/id_photo_main.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "platform/io/image.h"
#include "platform/runtime/runtime.h"
#include "support/gl_test_context.h"

namespace idphoto_test {

using VeskEditEngine::IDPhoto::ChainImage;

// The editor's landmark sample is a real detection on the 512 x 512 astronaut portrait.
constexpr int kPortraitSize = 512;

// A synthetic portrait of the sample's geometry: a smooth grey-blue background, a
// skin-coloured head where the sample's face is, fine deterministic texture on the skin.
vesk::Image SyntheticPortrait(int width = kPortraitSize, int height = kPortraitSize);
// The cached real portrait (scripts/fetch_sample.sh), or nothing.
std::optional<vesk::Image> RealPortrait();

// Largest channel difference and mean absolute difference (over RGB) of two images.
struct Difference {
  int max = 0;
  double mean = 0;
};
Difference Compare(const vesk::Image& a, const vesk::Image& b);

vesk::Image ReadTarget(vesk::RenderTexture& target);
std::unique_ptr<vesk::RenderTexture> TargetFromImage(const vesk::Image& image);

// One engine-like world for an ID-photo component: a runtime with its scene, the
// component made from its template, an off-screen camera whose view is the picture in
// pixels centred on the origin, and a recording host.
class ComponentFixture : public vesk::test::GlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Prepares the component with `picture` as the working image; with `withFace` the
  // sample's face (scaled to the picture) comes along.
  void Prepare(const vesk::Image& picture, bool withFace = true);
  void Frames(int count = 1);
  // Host calls of `method` recorded so far.
  std::vector<vesk::RecordingHostChannel::Entry> HostCalls(const std::string& method) const;
  std::string OutputPath(const std::string& name) const;
  // Pixels of a chain image as the component holds it now.
  vesk::Image ReadChain(VeskEditEngine::IDPhoto::ChainImage image) const;
  // Runs frames until the component has called `method` `count` times (saves finish on
  // the worker); false after `maxFrames`.
  bool FramesUntil(const std::string& method, size_t count = 1, int maxFrames = 120);
  // Draws the GPU issued over `count` frames.
  uint64_t DrawsOver(int count);
  // Runs one frame with `action` done inside it, as host messages are (before the
  // component updates and the cameras draw).
  void FrameWith(std::function<void()> action);

  std::unique_ptr<vesk::Runtime> runtime;
  std::optional<vesk::Runtime::Scope> scope;
  vesk::RecordingHostChannel host;
  std::optional<vesk::ScopedHostChannel> channel;
  vesk::Camera* camera = nullptr;
  std::unique_ptr<vesk::RenderTexture> cameraTarget;
  std::unique_ptr<vesk::RenderTexture> source;
  VeskEditEngine::IDPhoto::IDPhotoMain* main = nullptr;
  std::vector<VeskEditEngine::VeskFaceFeature> faces;
  std::vector<std::unique_ptr<vesk::Mesh>> meshes;
  vesk::Material* completedMaterial = nullptr;
  int completedCalls = 0;
  std::string tempDir;

 private:
  double time_ = 0;
};

}  // namespace idphoto_test
