// The face mask as the scene controller draws it on the GPU, for the landmarks the host's
// detector found on a real portrait: which region each panel marks on the face, with one
// face and with two, at the sizes the panel rule gives. Reviews of the mask and of the
// mesh over the photo go to $VESK_TEST_OUTPUT.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "algorithms/edit_extension_methold.h"
#include "face_model/face_mask.h"
#include "face_model/vesk_face_feature.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/io/image_file.h"
#include "scene_harness.h"

namespace VeskEditEngine::Message::scene_test {
namespace {

using vesk::Vector2;
namespace fs = std::filesystem;

// One face as the host reports it: 106 landmarks normalised along the picture's axes,
// y up, and the head pose.
struct HostFace {
  std::vector<Vector2> points;
  float yaw = 0, pitch = 0, roll = 0;
};

// tools/facemesh/data/portrait_landmarks.txt: "size W H", "pose yaw pitch roll", then
// "index x y" per landmark; '#' starts a comment line.
HostFace PortraitFace() {
  HostFace face;
  std::ifstream in(fs::path(VESK_SOURCE_DIR) / "tools/facemesh/data/portrait_landmarks.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "pose") {
      fields >> face.yaw >> face.pitch >> face.roll;
    } else if (key != "size") {
      Vector2 p;
      fields >> p.x >> p.y;
      if (fields && std::stoi(key) == static_cast<int>(face.points.size())) face.points.push_back(p);
    }
  }
  return face;
}

HostFace Moved(HostFace face, Vector2 by) {
  for (Vector2& p : face.points) p = p + by;
  return face;
}

vesk::HostResult Answer(const std::vector<HostFace>& faces) {
  vesk::HostObject answer;
  std::vector<float> points;
  for (const HostFace& face : faces) {
    for (Vector2 p : face.points) points.insert(points.end(), {p.x, p.y});
  }
  answer.SetInt("faceCount", static_cast<int32_t>(faces.size()));
  answer.SetFloatArray("pointsPtr", points);
  for (size_t k = 0; k < faces.size(); ++k) {
    vesk::HostObject pose;
    pose.SetFloat("yaw", faces[k].yaw).SetFloat("pitch", faces[k].pitch).SetFloat("roll", faces[k].roll);
    pose.SetInt("faceID", static_cast<int32_t>(k + 1));
    answer.SetObject("face" + std::to_string(k + 1), pose);
  }
  return vesk::HostResult::Object(answer);
}

Vector2 Mid(Vector2 a, Vector2 b) { return (a + b) * 0.5f; }

// Places on a face, in the face's normalised landmark space.
struct Place {
  const char* name;
  Vector2 (*at)(const std::vector<Vector2>& L);
};
const Place kCheek{"cheek", [](const std::vector<Vector2>& L) { return Mid(L[4], L[82]); }};
const Place kOtherCheek{"other cheek", [](const std::vector<Vector2>& L) { return Mid(L[30], L[83]); }};
const Place kLeftPupil{"left pupil", [](const std::vector<Vector2>& L) { return L[74]; }};
const Place kRightPupil{"right pupil", [](const std::vector<Vector2>& L) { return L[77]; }};
const Place kUpperLip{"upper lip", [](const std::vector<Vector2>& L) { return Mid(L[87], L[98]); }};
const Place kLowerLip{"lower lip", [](const std::vector<Vector2>& L) { return Mid(L[93], L[102]); }};
const Place kNoseBridge{"nose bridge", [](const std::vector<Vector2>& L) { return L[44]; }};

// What a panel's channel holds at a place: the region reaches within a pixel of it
// (above 0.8), or it is clear there (below 0.2). The lips are about a pixel thick in
// panels narrower than 200 pixels, where only the coarser regions are checked.
struct Expectation {
  int panel, channel;
  const char* region;
  Place place;
  bool marked;
  bool thin = false;
};
const Expectation kRegions[] = {
    {0, 0, "skin", kCheek, true},          {0, 0, "skin", kOtherCheek, true},
    {0, 0, "skin", kLeftPupil, false},     {0, 0, "skin", kRightPupil, false},
    {0, 0, "skin", kUpperLip, false, true}, {0, 0, "skin", kLowerLip, false, true},
    {1, 2, "T-zone", kNoseBridge, true},   {1, 2, "T-zone", kCheek, false},
    {2, 2, "eyes", kLeftPupil, true},      {2, 2, "eyes", kRightPupil, true},
    {2, 2, "eyes", kCheek, false},         {2, 0, "lips", kUpperLip, true, true},
    {2, 0, "lips", kLowerLip, true, true}, {2, 0, "lips", kCheek, false},
};

// The mask read back through the engine's own read-back, as a component would.
vesk::Image ReadBack(vesk::RenderTexture& mask) {
  std::unique_ptr<vesk::Texture2D> texture = EditExtensionMethold::ToTexture2D(mask);
  if (!texture) return {};
  const auto bytes = texture->GetRawTextureData();
  return {texture->width(), texture->height(), std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

// Channel of panel `panel` at a normalised picture point, in 0..1: the nearest pixel, or
// the largest value within `reach` pixels of it (inside the panel).
float PanelAt(const vesk::Image& mask, FaceMaskSize size, int panel, Vector2 n, int channel, int reach = 0) {
  const int cx = static_cast<int>(std::floor(n.x * size.panelWidth));
  const int cy = static_cast<int>(std::floor(n.y * size.height));
  int best = 0;
  for (int y = cy - reach; y <= cy + reach; ++y) {
    for (int x = cx - reach; x <= cx + reach; ++x) {
      const int px = std::clamp(x, 0, size.panelWidth - 1), py = std::clamp(y, 0, size.height - 1);
      best = std::max<int>(best, mask.pixel(panel * size.panelWidth + px, py)[channel]);
    }
  }
  return best / 255.0f;
}

void ExpectRegions(const vesk::Image& mask, FaceMaskSize size, const HostFace& face) {
  for (const Expectation& e : kRegions) {
    if (e.thin && size.panelWidth < 200) continue;
    const Vector2 at = e.place.at(face.points);
    if (e.marked) {
      EXPECT_GT(PanelAt(mask, size, e.panel, at, e.channel, 1), 0.8f)
          << e.region << " (panel " << e.panel << ") missing on the " << e.place.name;
    } else {
      EXPECT_LT(PanelAt(mask, size, e.panel, at, e.channel), 0.2f)
          << e.region << " (panel " << e.panel << ") spills onto the " << e.place.name;
    }
  }
}

// A nearest-neighbour enlargement of `box` (pixels of `image`) by `scale`.
vesk::Image Closeup(const vesk::Image& image, vesk::Rect box, int scale) {
  vesk::Image out{static_cast<int>(box.width) * scale, static_cast<int>(box.height) * scale, {}};
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int sx = std::clamp(static_cast<int>(box.x) + x / scale, 0, image.width - 1);
      const int sy = std::clamp(static_cast<int>(box.y) + y / scale, 0, image.height - 1);
      std::copy_n(image.pixel(sx, sy), 4, out.pixel(x, y));
    }
  }
  return out;
}

// The mesh's edges drawn into a close-up of `box` of the working image (canvas pixel space
// has its origin at the picture's centre).
void DrawEdges(vesk::Image& closeup, const vesk::Mesh& mesh, vesk::Vector2Int picture, vesk::Rect box, int scale) {
  auto toCloseup = [&](vesk::Vector3 v) {
    return Vector2((v.x + picture.x * 0.5f - box.x) * scale, (v.y + picture.y * 0.5f - box.y) * scale);
  };
  auto line = [&](Vector2 a, Vector2 b) {
    const int steps = static_cast<int>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))) + 1;
    for (int s = 0; s <= steps; ++s) {
      const Vector2 p = a + (b - a) * (static_cast<float>(s) / steps);
      const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
      if (x < 0 || y < 0 || x >= closeup.width || y >= closeup.height) continue;
      uint8_t* px = closeup.pixel(x, y);
      px[0] = 255, px[1] = 230, px[2] = 0;
    }
  };
  const auto& v = mesh.vertices();
  const auto& t = mesh.triangles();
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vector2 a = toCloseup(v[t[i]]), b = toCloseup(v[t[i + 1]]), c = toCloseup(v[t[i + 2]]);
    line(a, b), line(b, c), line(c, a);
  }
}

class FaceMaskPortrait : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Launch();
    ASSERT_EQ(portrait_.points.size(), 106u) << "tools/facemesh/data/portrait_landmarks.txt";
  }

  // The mask the component was handed, read back; empty when it got none.
  vesk::Image HandedMask() {
    auto* component = controller_->componentHost().As<ScriptedComponent>();
    if (!component || !component->faceMask) return {};
    return ReadBack(*component->faceMask);
  }

  const HostFace portrait_ = PortraitFace();
};

TEST_F(FaceMaskPortrait, PanelsMarkTheRegionsOfTheRealFace) {
  const fs::path photoPath = fs::path(VESK_SOURCE_DIR) / "out/samples/astronaut.png";
  // The mask depends on the landmarks only: without the photo a plain picture of its size serves.
  const std::optional<vesk::Image> photo = vesk::ImageFile::Read(photoPath.string());
  const vesk::Image source = photo ? *photo : vesk::test::SolidImage(512, 512, 90, 90, 90);
  host_.SetAnswer("editUpdateFaceData", Answer({portrait_}));
  SetSource(source);
  ASSERT_EQ(controller_->faces().facesDatas().size(), 1u);

  const FaceMaskSize size = ComputeFaceMaskSize({source.width, source.height});
  const vesk::Image mask = HandedMask();
  ASSERT_EQ(mask.width, size.width());
  ASSERT_EQ(mask.height, size.height);
  vesk::test::WriteForReview("facemask-portrait-mask", mask);
  ExpectRegions(mask, size, portrait_);

  // Not just at the sampled places: where the eyes or lips are marked the skin panel
  // leaves the face out (up to the pixels the two feathered edges share), and the skin
  // reaches well beyond the cheeks' sample points.
  int features = 0, skin = 0;
  float skinOnFeatures = 0;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.panelWidth; ++x) {
      const uint8_t* eyesAndLips = mask.pixel(2 * size.panelWidth + x, y);
      const float skinHere = mask.pixel(x, y)[0] / 255.0f;
      skin += skinHere > 0.8f;
      if (eyesAndLips[0] > 230 || eyesAndLips[2] > 230) {
        ++features;
        skinOnFeatures += skinHere;
      }
    }
  }
  ASSERT_GT(features, 20);
  EXPECT_LT(skinOnFeatures / features, 0.12f) << "mean skin on " << features << " eye and lip pixels";
  EXPECT_GT(skin, 600) << "the face covers about 36 x 45 pixels of a 200-pixel panel";

  // Review: close-ups of the face in the photo with the mesh over it, and with the GPU mask
  // over it (skin green, eyes blue, lips red).
  if (!photo) {
    std::cout << "No photo at " << photoPath << " (scripts/fetch_sample.sh fetches it): the mask was checked on a "
              << "plain picture; no review of the mesh over the photo.\n";
    return;
  }
  vesk::Vector2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
  for (const vesk::Vector3& v : controller_->faces().faceMeshs().at(0)->vertices()) {
    low = Vector2(std::min(low.x, v.x), std::min(low.y, v.y));
    high = Vector2(std::max(high.x, v.x), std::max(high.y, v.y));
  }
  const vesk::Vector2Int picture{photo->width, photo->height};
  const vesk::Rect box{std::floor(low.x + picture.x * 0.5f) - 12, std::floor(low.y + picture.y * 0.5f) - 12,
                       std::ceil(high.x - low.x) + 24, std::ceil(high.y - low.y) + 24};
  constexpr int kScale = 4;
  vesk::Image meshReview = Closeup(*photo, box, kScale);
  vesk::Image regionReview = meshReview;
  DrawEdges(meshReview, *controller_->faces().faceMeshs().at(0), picture, box, kScale);
  vesk::test::WriteForReview("facemask-portrait-mesh", meshReview);
  for (int y = 0; y < regionReview.height; ++y) {
    for (int x = 0; x < regionReview.width; ++x) {
      const Vector2 n((box.x + (x + 0.5f) / kScale) / picture.x, (box.y + (y + 0.5f) / kScale) / picture.y);
      const float tint[3] = {PanelAt(mask, size, 2, n, 0), PanelAt(mask, size, 0, n, 0), PanelAt(mask, size, 2, n, 2)};
      uint8_t* p = regionReview.pixel(x, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255.0f, p[c] * 0.6f + 160 * tint[c]));
    }
  }
  vesk::test::WriteForReview("facemask-portrait-regions", regionReview);
}

// A second face, moved so that its cheek sits at the picture's centre: even a one-pixel
// panel, which samples only the centre, then shows skin in panel 0 and nothing in the others.
TEST_F(FaceMaskPortrait, EveryPanelShowsBothFacesAtEverySize) {
  const HostFace second = Moved(portrait_, Vector2(0.5f, 0.5f) - kCheek.at(portrait_.points));
  const struct {
    int width, height;
    FaceMaskSize mask;
  } cases[] = {{1000, 1500, {200, 300}}, {300, 200, {150, 100}}, {3, 5, {1, 1}}};
  host_.SetAnswer("editUpdateFaceData", Answer({portrait_, second}));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const size_t prepared = CountHostCalls("tavoEditComponentPrepared");
    SetSource(Gradient(c.width, c.height));
    EXPECT_EQ(CountHostCalls("tavoEditComponentPrepared"), prepared + 1);
    ASSERT_EQ(controller_->faces().facesDatas().size(), 2u);
    const vesk::Image mask = HandedMask();
    ASSERT_EQ(mask.width, c.mask.width());
    ASSERT_EQ(mask.height, c.mask.height);
    vesk::test::WriteForReview("facemask-two-faces-" + std::to_string(mask.width) + "x" + std::to_string(mask.height),
                               mask);
    if (c.mask.panelWidth == 1) {
      const std::array<uint8_t, 4> expected[3] = {{255, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
      for (int i = 0; i < 3; ++i) {
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(mask.pixel(i, 0)[ch], expected[i][ch], 25) << "panel " << i;
      }
      continue;
    }
    for (const HostFace* face : {&portrait_, &second}) {
      SCOPED_TRACE(face == &portrait_ ? "the portrait's face" : "the moved face");
      ExpectRegions(mask, c.mask, *face);
    }
    // Away from both faces every panel is empty, whatever the pooled panels held before.
    for (int i = 0; i < 3; ++i) {
      for (Vector2 n : {Vector2(0.1f, 0.1f), Vector2(0.9f, 0.9f), Vector2(0.15f, 0.6f)}) {
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(PanelAt(mask, c.mask, i, n, ch), 0) << "panel " << i;
      }
    }
  }
}

}  // namespace
}  // namespace VeskEditEngine::Message::scene_test
