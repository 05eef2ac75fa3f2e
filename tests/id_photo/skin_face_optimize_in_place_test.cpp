// Face optimisation drawn in place (the chain hands it one target to read and write, and
// it reads the window under the face from a copy of its own) gives exactly the picture it
// gives with a target of its own, every setting on.
#include <gtest/gtest.h>

#include "id_photo/id_photo_face_optimize.h"
#include "skin_fixtures.h"
#include "support/gl_test_context.h"

namespace skin_test {
namespace {

using VeskEditEngine::IDPhoto::IDPhotoFaceOptimize;

class FaceOptimizeInPlaceTest : public vesk::test::GlTest {};

TEST_F(FaceOptimizeInPlaceTest, GivesThePictureOfATargetOfItsOwn) {
  auto face = SyntheticFace(600, {.spots = true, .shine = true, .darkCircles = true, .folds = true, .veins = true});
  if (!face) GTEST_SKIP() << "face-mask images unavailable";
  StageRig rig(*face);
  IDPhotoFaceOptimize stage;
  rig.PrepareFaceOptimize(stage);
  for (const auto property : IDPhotoFaceOptimize::kStrengthProperties) stage.SetFaceOptimizeParames(property, 0.8f);
  const Image own = rig.RunFaceOptimize(stage);
  const Image inPlace = rig.RunFaceOptimizeInPlace(stage);
  EXPECT_GT(MaxDifference(own, face->picture), 10) << "the settings changed nothing";
  EXPECT_EQ(MaxDifference(own, inPlace), 0);
  stage.Cleanup();
}

}  // namespace
}  // namespace skin_test
