/*
 * Checks the model reader and the segmentation runtime from three sides: the real person network,
 * damaged copies of it, and tiny models built in memory. Accuracy is tested by giving one input to
 * the runtime and to the plain reference interpreter, then comparing the runtime with outputs
 * stored as images. Tests that need the model file or the photos skip themselves when these are
 * absent, while the in-memory models need neither.
 */
#include "vision/segmentation_network.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "reference_network.h"
#include "sample_photo.h"
#include "vision/person_network.h"

namespace vesk::host::vision {
namespace {

// A file that cannot be opened gives an empty vector, which the macro below turns into a skip.
std::vector<uint8_t> ModelBytes() {
  std::ifstream file(PersonNetworkPath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Declares `modelBytes` in the test that uses it, so it cannot be wrapped in a block of its own.
// It must stand directly in the test body, where GTEST_SKIP's return leaves the test.
#define VESK_REQUIRE_MODEL()                                                                          \
  const std::vector<uint8_t> modelBytes = ModelBytes();                                              \
  if (modelBytes.empty()) GTEST_SKIP() << "no person network at " << PersonNetworkPath()              \
                                       << ": run scripts/fetch_model.sh"

// The network's input for a photo of even size: RGB in 0..1, shrunk to 256 x 256 by plain
// 2 x 2 averages so the input is the same on every machine.
std::vector<float> NetworkInput(const cv::Mat& bgr) {
  std::vector<float> input;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // OpenCV stores BGR, so counting the channel down yields RGB.
      for (int c = 2; c >= 0; --c) {
        float sum = 0;
        // k walks the 2 x 2 block: k = 3 is row 2y + 1, column 2x + 1. The photo must therefore
        // have at least 512 rows and columns.
        for (int k = 0; k < 4; ++k) sum += bgr.at<cv::Vec3b>(2 * y + k / 2, 2 * x + k % 2)[c];
        // One division does both the average and the scaling: four samples of 255 give 1020 / 1020
        // = 1.
        input.push_back(sum / (4 * 255.0f));
      }
    }
  }
  return input;
}

struct Photo {
  std::string name;
  cv::Mat bgr;  // 512 x 512
};

std::vector<Photo> Photos() {
  std::vector<Photo> photos;
  if (!test::SamplePortrait().empty()) photos.push_back({"astronaut", test::SamplePortrait()});
  const cv::Mat officer = cv::imread(std::string(VESK_SOURCE_DIR) + "/out/samples/grace_hopper.jpg");
  // An unreadable file gives an empty picture with 0 columns and is left out by this test. A
  // taller photo keeps its top square; the clone gives it pixels of its own.
  if (officer.cols == 512 && officer.rows >= 512) photos.push_back({"officer", officer(cv::Rect(0, 0, 512, 512)).clone()});
  return photos;
}

// The folder lies in the source tree, so rewriting the references changes the test data itself.
std::string StoredPath(const std::string& name) {
  return std::string(VESK_SOURCE_DIR) + "/tests/vesk_host_vision/data/network_" + name + ".png";
}

float MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // Vectors of different lengths count as infinitely far apart and so fail every limit, even if
  // their common part agrees.
  float worst = a.size() == b.size() ? 0.0f : INFINITY;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

TEST(TfliteModel, ReadsThePersonNetwork) {
  VESK_REQUIRE_MODEL();
  std::string error;
  const std::optional<TfliteModel> model = TfliteModel::Parse(modelBytes, error);
  ASSERT_TRUE(model) << error;
  ASSERT_EQ(model->Inputs().size(), 1u);
  ASSERT_EQ(model->Outputs().size(), 1u);
  EXPECT_EQ(model->Tensors()[model->Inputs()[0]].shape, (std::vector<int>{1, 256, 256, 3}));
  EXPECT_EQ(model->Tensors()[model->Outputs()[0]].shape, (std::vector<int>{1, 256, 256, 1}));
  std::set<std::string> kinds;
  // Custom operators are listed by name, since they share one builtin code. The set pins the kinds
  // of operator in the network: a model file that brings in another kind fails here.
  for (const TfliteOperator& op : model->Operators()) kinds.insert(op.custom.empty() ? std::to_string(op.builtin) : op.custom);
  EXPECT_EQ(kinds, (std::set<std::string>{"0", "1", "3", "4", "6", "14", "18", "19", "23", "117",
                                          "Convolution2DTransposeBias"}));
}

TEST(TfliteModel, RefusesWhatIsNotAModel) {
  VESK_REQUIRE_MODEL();
  std::vector<uint8_t> wrongTag = modelBytes;
  // Bytes 4 to 7 of a flatbuffer hold its file identifier, here "TFL3".
  wrongTag[4] = 'X';
  std::vector<uint8_t> badRoot = modelBytes;
  // The first four bytes are the little-endian offset of the root table; these three make it at
  // least 16777215.
  badRoot[0] = badRoot[1] = badRoot[2] = 0xff;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'})},
      {"truncated", std::vector<uint8_t>(modelBytes.begin(), modelBytes.begin() + modelBytes.size() / 2)},
      {"first kilobyte", std::vector<uint8_t>(modelBytes.begin(), modelBytes.begin() + 1024)},
      {"wrong identifier", wrongTag},
      {"root offset out of the file", badRoot},
  };
  // The halves and the first kilobyte keep a correct identifier, so they can be refused only by
  // looking further than the header.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(TfliteModel::Parse(c.bytes, error)) << c.what;
    EXPECT_NE(error.find("not a usable network file"), std::string::npos) << c.what << ": " << error;
  }
}

// Damaged copies of the real file (bytes overwritten at random places): each is read or
// refused, and one that reads is built or refused, never a crash or a read out of bounds.
TEST(TfliteModel, DamagedFilesAreReadOrRefusedSafely) {
  VESK_REQUIRE_MODEL();
  // The fixed seed repeats the same damage on each run with one standard library. The
  // distributions may differ between libraries, which is why the number refused is printed and not
  // compared with an exact value.
  std::mt19937 random(19);
  std::uniform_int_distribution<size_t> at(0, modelBytes.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  int refused = 0;
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<uint8_t> bytes = modelBytes;
    // Most damage lands in the weights; aim half of it at the tables in the first 4 KiB.
    for (int k = 0; k < 4; ++k) bytes[trial % 2 ? at(random) % 4096 : at(random)] = static_cast<uint8_t>(byte(random));
    std::string error;
    const std::optional<TfliteModel> model = TfliteModel::Parse(std::move(bytes), error);
    // A refused parse ends the condition before the empty optional is dereferenced; a model that
    // parses must still get through Create.
    if (!model || !SegmentationNetwork::Create(*model, error)) ++refused;
  }
  EXPECT_GT(refused, 0) << "damage goes unnoticed";
  std::printf("damaged files refused: %d of 60\n", refused);
}

// A one-operator model built with flatbuffers' generic builder: input [1, 4, 4, 3] through
// a builtin operator `code` to an output of `outputShape`.
std::vector<uint8_t> OneOperatorModel(int32_t code, std::vector<int> outputShape) {
  flatbuffers::FlatBufferBuilder b;
  // Flatbuffers forbids starting a string, vector or table inside an open table, so `fill` may
  // only add scalars and offsets made beforehand. This is why the model is built from the leaves
  // up to the root. Field arguments are vtable offsets, 4 + 2 * id: 4 is field 0 and 10 is field
  // 3.
  const auto table = [&](auto fill) {
    const auto start = b.StartTable();
    fill();
    return flatbuffers::Offset<flatbuffers::Table>(b.EndTable(start));
  };
  const auto tensor = [&](const std::vector<int>& shape, const char* name) {
    const auto s = b.CreateVector(shape);
    const auto n = b.CreateString(name);
    return table([&] {
      b.AddOffset(4, s);
      b.AddOffset(10, n);
    });
  };
  // A value equal to the default, the last argument, is not written, so code 0 would be stored as
  // a missing field that reads as 0.
  const auto code0 = table([&] { b.AddElement<int32_t>(10, code, 0); });
  const auto tensors = b.CreateVector(std::vector{tensor({1, 4, 4, 3}, "in"), tensor(outputShape, "out")});
  const auto ins = b.CreateVector(std::vector<int32_t>{0});
  const auto outs = b.CreateVector(std::vector<int32_t>{1});
  // No options are written for the operator, so a reader sees their defaults.
  const auto op = table([&] {
    b.AddOffset(6, ins);
    b.AddOffset(8, outs);
  });
  const auto ops = b.CreateVector(std::vector{op});
  const auto graph = table([&] {
    b.AddOffset(4, tensors);
    b.AddOffset(6, ins);
    b.AddOffset(8, outs);
    b.AddOffset(10, ops);
  });
  const auto codes = b.CreateVector(std::vector{code0});
  const auto graphs = b.CreateVector(std::vector{graph});
  // An empty buffer at index 0, the index a tensor refers to when it names none: neither tensor
  // carries constant data.
  const auto buffer = table([] {});
  const auto buffers = b.CreateVector(std::vector{buffer});
  const auto root = table([&] {
    b.AddElement<uint32_t>(4, 3, 0);
    b.AddOffset(6, codes);
    b.AddOffset(8, graphs);
    b.AddOffset(12, buffers);
  });
  b.Finish(root, "TFL3");
  // Copies the bytes out, as the builder frees its memory on return.
  return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

TEST(SegmentationNetwork, RunsWhatItKnowsAndNamesWhatItDoesNot) {
  std::string error;
  // LOGISTIC is known: the sigmoid of each input.
  const std::optional<TfliteModel> logistic = TfliteModel::Parse(OneOperatorModel(14, {1, 4, 4, 3}), error);
  ASSERT_TRUE(logistic) << error;
  const auto net = SegmentationNetwork::Create(*logistic, error);
  ASSERT_TRUE(net) << error;
  // 48 is 4 * 4 * 3. The output starts at -1, which a sigmoid cannot give, so an element left
  // unwritten would show.
  std::vector<float> in(48), out(48, -1.0f);
  // Inputs run from -3 to 2.875 in steps of 1/8, covering both signs.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i) / 8 - 3;
  ASSERT_TRUE(net->Run(in, out, error)) << error;
  for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(out[i], 1 / (1 + std::exp(-in[i])), 1e-5) << i;
  EXPECT_FALSE(net->Run(std::vector<float>(47), out, error)) << "input of the wrong size";

  // SOFTMAX (25) is not: refused with the operator named, nothing half built.
  const std::optional<TfliteModel> softmax = TfliteModel::Parse(OneOperatorModel(25, {1, 4, 4, 3}), error);
  ASSERT_TRUE(softmax) << error;
  EXPECT_FALSE(SegmentationNetwork::Create(*softmax, error));
  EXPECT_NE(error.find("unsupported operator 25"), std::string::npos) << error;
  // A model whose output is no image.
  const std::optional<TfliteModel> flat = TfliteModel::Parse(OneOperatorModel(14, {48}), error);
  ASSERT_TRUE(flat) << error;
  EXPECT_FALSE(SegmentationNetwork::Create(*flat, error));
}

// The runtime against the plain reference of every operator, and both against the output
// stored for two photos (made by the reference; VESK_WRITE_NETWORK_REFERENCE=1 rewrites it).
TEST(SegmentationNetwork, MatchesThePlainReferenceAndTheStoredOutputs) {
  VESK_REQUIRE_MODEL();
  const std::vector<Photo> photos = Photos();
  if (photos.size() < 2) GTEST_SKIP() << "photos unavailable: run scripts/fetch_sample.sh";
  std::string error;
  const std::optional<TfliteModel> model = TfliteModel::Parse(modelBytes, error);
  ASSERT_TRUE(model) << error;
  const auto net = SegmentationNetwork::Create(*model, error);
  ASSERT_TRUE(net) << error;

  for (const Photo& photo : photos) {
    SCOPED_TRACE(photo.name);
    const std::vector<float> input = NetworkInput(photo.bgr);
    std::vector<float> fast(256 * 256);
    ASSERT_TRUE(net->Run(input, fast, error)) << error;
    const std::vector<float> plain = test::RunReferenceNetwork(*model, input, error);
    ASSERT_EQ(plain.size(), fast.size()) << error;
    EXPECT_LT(MaxDifference(fast, plain), 1e-4f);
    std::printf("%s: runtime vs reference %.2g\n", photo.name.c_str(), MaxDifference(fast, plain));

    cv::Mat stored16(256, 256, CV_16UC1);
    // Writes the reference's result, not the runtime's, so a runtime error cannot enter the stored
    // data. The comparison below still runs and reads back what was just written.
    if (std::getenv("VESK_WRITE_NETWORK_REFERENCE")) {
      for (size_t i = 0; i < plain.size(); ++i) {
        // Sixteen bits keep the rounding error under 0.00001, well within the 0.0001 allowed
        // below; eight bits would be off by up to 0.002.
        stored16.at<uint16_t>(static_cast<int>(i)) = static_cast<uint16_t>(std::lround(plain[i] * 65535.0f));
      }
      ASSERT_TRUE(cv::imwrite(StoredPath(photo.name), stored16));
    }
    // IMREAD_UNCHANGED keeps the 16-bit grey values, which the default mode would turn into 8-bit
    // colour. A missing file gives an empty picture of another type, so the next check reports its
    // path.
    stored16 = cv::imread(StoredPath(photo.name), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(stored16.type(), CV_16UC1) << StoredPath(photo.name);
    std::vector<float> stored(fast.size());
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = stored16.at<uint16_t>(static_cast<int>(i)) / 65535.0f;
    EXPECT_LT(MaxDifference(fast, stored), 1e-4f);

    // And it is a person mask: the face is person, the top corners are not.
    EXPECT_GT(fast[60 * 256 + 115], 0.9f);
    // Indices are row * 256 + column in the mask, half the photo's coordinates: row 5, column 5
    // here is near pixel (10, 10) of the photo.
    EXPECT_LT(fast[5 * 256 + 5], 0.1f);
    EXPECT_LT(fast[5 * 256 + 250], 0.1f);
  }
}

}  // namespace
}  // namespace vesk::host::vision
