/*
 * Checks the JSON text for face records in both directions: what FacesToJson writes must parse
 * back to the same values, and malformed text must be refused with an error message. SampleFace
 * supplies the records, and it also pre-fills output vectors so that the tests notice when old
 * content survives a parse.
 */
#include "vision/faces_json.h"

#include <gtest/gtest.h>

namespace vesk::host::vision {
namespace {

HostFace SampleFace(int id) {
  HostFace face;
  face.yaw = 0.25f;
  face.pitch = -0.125f;
  // Ids 1 and 2 give rolls of 0.0625 and 0.125, so faces that trade places differ in more than
  // their id.
  face.roll = 0.0625f * id;
  face.faceID = id;
  for (size_t i = 0; i < face.points.size(); ++i) face.points[i] = static_cast<float>(i) / 212.0f;
  return face;
}

TEST(FacesJson, RoundTripsFaces) {
  const std::vector<HostFace> faces = {SampleFace(1), SampleFace(2)};
  std::vector<HostFace> back;
  std::string error;
  ASSERT_TRUE(FacesFromJson(FacesToJson(faces), back, error)) << error;
  ASSERT_EQ(back.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(back[k].faceID, faces[k].faceID);
    EXPECT_FLOAT_EQ(back[k].yaw, faces[k].yaw);
    EXPECT_FLOAT_EQ(back[k].pitch, faces[k].pitch);
    EXPECT_FLOAT_EQ(back[k].roll, faces[k].roll);
    for (size_t i = 0; i < faces[k].points.size(); ++i) {
      EXPECT_NEAR(back[k].points[i], faces[k].points[i], 1e-6) << i;
    }
  }
}

TEST(FacesJson, NoFacesIsAnEmptyList) {
  EXPECT_EQ(FacesToJson({}), "{\"faces\":[]}\n");
  std::vector<HostFace> back = {SampleFace(1)};
  std::string error;
  EXPECT_TRUE(FacesFromJson("{\"faces\":[]}", back, error));
  EXPECT_TRUE(back.empty());
}

TEST(FacesJson, RejectsMalformedFiles) {
  std::string points211 = "[";
  for (int i = 0; i < 211; ++i) points211 += (i ? ",0.5" : "0.5");
  // Copies the 211 numbers while the list is still open; closing points211 first would put a
  // bracket in the middle.
  const std::string points212 = points211 + ",0.5]";
  points211 += "]";
  // Ends in a comma so that the points can follow; the "no points" case cuts that comma off.
  const std::string good = "\"yaw\":0,\"pitch\":0,\"roll\":0,\"faceID\":1,";
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"not JSON", "{\"faces\":["},
      {"empty", ""},
      {"no faces list", "{\"face\":[]}"},
      {"faces not a list", "{\"faces\":3}"},
      {"face not an object", "{\"faces\":[1]}"},
      {"short point list", "{\"faces\":[{" + good + "\"points\":" + points211 + "}]}"},
      {"no points", "{\"faces\":[{" + good.substr(0, good.size() - 1) + "}]}"},
      {"text for a number",
       "{\"faces\":[{\"yaw\":\"0\",\"pitch\":0,\"roll\":0,\"faceID\":1,\"points\":" + points212 + "}]}"},
      {"fractional id",
       "{\"faces\":[{\"yaw\":0,\"pitch\":0,\"roll\":0,\"faceID\":1.5,\"points\":" + points212 + "}]}"},
      {"no roll", "{\"faces\":[{\"yaw\":0,\"pitch\":0,\"faceID\":1,\"points\":" + points212 + "}]}"},
  };
  for (const auto& c : cases) {
    std::vector<HostFace> faces = {SampleFace(1)};
    std::string error;
    EXPECT_FALSE(FacesFromJson(c.text, faces, error)) << c.why;
    EXPECT_TRUE(faces.empty()) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
  // The same pieces with 212 numbers parse, so the short list above fails for its count alone.
  std::vector<HostFace> faces;
  std::string error;
  EXPECT_TRUE(FacesFromJson("{\"faces\":[{" + good + "\"points\":" + points212 + "}]}", faces, error))
      << error;
}

}  // namespace
}  // namespace vesk::host::vision
