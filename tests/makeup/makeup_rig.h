#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "id_photo/skin_fixtures.h"
#include "makeup/id_photo_makeup.h"
#include "platform/graphics/render_texture.h"
#include "platform/io/image.h"
#include "platform/runtime/runtime.h"

// The makeup stage on the sample portrait, prepared as the ID-photo component prepares it:
// the unchanged picture, its blurred small copy, the face mesh and the face mask, inside a
// runtime whose frames deliver package loads.
namespace makeup_test {

using vesk::Image;

// Picture-sized pixel sets.
using Region = std::vector<bool>;

class MakeupRig {
 public:
  explicit MakeupRig(const skin_test::Face& face);
  ~MakeupRig();

  VeskEditEngine::IDPhoto::IDPhotoMakeup& stage() { return *stage_; }
  // Sends a style ("strength|path,type|...") as the component does: reset, then the
  // style; the strength is applied once every package has been dealt with. Runs frames
  // until then (at most `maxFrames`); false when the style never completed.
  bool ApplyStyle(const std::string& makeupArgs, int maxFrames = 60);
  void Frames(int count);
  // Frames with the worker given time to finish before each: package loads land.
  void Pump(int frames);
  // The picture after the stage.
  Image Run();
  const Image& picture() const { return face_.picture; }
  int width() const { return face_.picture.width; }
  int height() const { return face_.picture.height; }

 private:
  const skin_test::Face& face_;
  std::unique_ptr<vesk::Runtime> runtime_;
  std::optional<vesk::Runtime::Scope> scope_;
  std::unique_ptr<skin_test::StageRig> rig_;
  std::unique_ptr<vesk::RenderTexture> unchanged_;
  std::unique_ptr<VeskEditEngine::IDPhoto::IDPhotoMakeup> stage_;
  double time_ = 0;
};

// The portrait face, loaded once per test binary; nothing (the test skips) without it.
const skin_test::Face* Portrait();
#define MAKEUP_NEED_PORTRAIT(face)                                  \
  const skin_test::Face* face = makeup_test::Portrait();            \
  if (face == nullptr) GTEST_SKIP() << "the sample portrait is not available (scripts/fetch_sample.sh)"

// Resource path and on-disk path of a bundled package.
std::string BundledPackagePath(const std::string& name);
// The style text of a bundled style ("natural_brow.zip,1|..."), empty when there is none.
std::string BundledStyle(const std::string& name);

// Pixels whose colour differs by more than `threshold` (0..255) in any channel.
Region Changed(const Image& a, const Image& b, int threshold);
size_t Count(const Region& r);
// Share of `changed` inside `region`.
double ShareInside(const Region& changed, const Region& region);

}  // namespace makeup_test
