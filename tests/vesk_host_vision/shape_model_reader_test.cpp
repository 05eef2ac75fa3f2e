/*
 * Holds ReadShapePredictor to dlib's own loader on an intact model, and checks that it refuses
 * missing or damaged ones with a message. Both tests skip when the model file is absent.
 */
#include "vision/shape_model_reader.h"

#include <filesystem>
#include <fstream>

#include <dlib/image_processing.h>
#include <gtest/gtest.h>

#include "sample_photo.h"

namespace vesk::host::vision {
namespace {

// The fast reader builds the same predictor as dlib's own deserialiser: the same 68 points
// on a textured patch, to a thousandth of a pixel.
TEST(ShapeModelReader, BuildsTheSamePredictorAsDlib) {
  if (!std::filesystem::exists(VESK_DLIB_SHAPE_MODEL)) GTEST_SKIP() << "no " VESK_DLIB_SHAPE_MODEL;
  dlib::shape_predictor fast, reference;
  std::string error;
  ASSERT_TRUE(ReadShapePredictor(VESK_DLIB_SHAPE_MODEL, fast, error)) << error;
  dlib::deserialize(VESK_DLIB_SHAPE_MODEL) >> reference;
  // Checked before the points, since the loop below uses the fast predictor's count to index both
  // results.
  ASSERT_EQ(fast.num_parts(), reference.num_parts());
  ASSERT_EQ(fast.num_features(), reference.num_features());

  dlib::array2d<unsigned char> patch(240, 240);
  for (long y = 0; y < patch.nr(); ++y) {
    // The remainder keeps values within 0..250, so they fit a byte: x 10, y 20 gives 70 + 260 + 22
    // = 352, stored as 101.
    for (long x = 0; x < patch.nc(); ++x) patch[y][x] = static_cast<unsigned char>((x * 7 + y * 13 + x * y / 9) % 251);
  }
  // The second box is off centre and not square, so the agreement is tried at another position and
  // shape.
  for (const dlib::rectangle& box : {dlib::rectangle(40, 40, 200, 200), dlib::rectangle(10, 60, 150, 210)}) {
    const dlib::full_object_detection a = fast(patch, box), b = reference(patch, box);
    for (unsigned long i = 0; i < a.num_parts(); ++i) {
      EXPECT_LE(dlib::length(a.part(i) - b.part(i)), 1e-3) << "point " << i;
    }
  }
}

TEST(ShapeModelReader, RefusesMissingAndDamagedFiles) {
  if (!std::filesystem::exists(VESK_DLIB_SHAPE_MODEL)) GTEST_SKIP() << "no " VESK_DLIB_SHAPE_MODEL;
  const std::string dir = test::TestOutputDir();
  std::ifstream model(VESK_DLIB_SHAPE_MODEL, std::ios::binary);
  // Only the first mebibyte is kept, which cuts the model short.
  std::string head(1 << 20, '\0');
  model.read(head.data(), static_cast<std::streamsize>(head.size()));
  std::string flipped = head;
  flipped[0] = static_cast<char>(0x7f);  // not a control byte
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"truncated.dat", head}, {"bad_control.dat", flipped}, {"text.dat", "not a model"}};
  dlib::shape_predictor predictor;
  std::string error;
  EXPECT_FALSE(ReadShapePredictor(dir + "/no_such_model.dat", predictor, error));
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.name;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the reader opens it.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_FALSE(ReadShapePredictor(path, predictor, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
}  // namespace vesk::host::vision
