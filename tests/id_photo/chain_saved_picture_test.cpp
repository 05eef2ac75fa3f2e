// Every stage's effect reaches the saved picture: the sample portrait goes through the
// whole engine as an app drives it (source, faces from the committed landmark sample, a
// person mask, then "RequestFinalTexture" with one setting changed from 0), and each
// row's saved PNG differs from the all-zero one inside the stage's region and nowhere
// else. A stage not built yet keeps its row as a pass-through: the picture stays exactly
// the same. A new stage adds a row (or turns its pass-through row into a real one).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "face_model/test_data.h"
#include "main_test_fixture.h"
#include "platform/io/file_system.h"
#include "platform/io/image_file.h"
#include "support/gl_test_context.h"
#include "vesk/vesk_engine.h"

namespace idphoto_test {
namespace {

namespace fs = std::filesystem;

// A rectangle of the picture in pixels, bottom-left origin, inclusive.
struct Region {
  int x0, y0, x1, y1;
  bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The engine with a host that answers face detection with the landmark sample.
class PortraitSession {
 public:
  explicit PortraitSession(const fs::path& folder) : folder_(folder) {
    vesk_config config;
    vesk_config_init(&config);
    config.adopt_current_context = 1;
    const std::string data = (folder / "data").string(), cache = (folder / "cache").string();
    config.persistent_data_dir = data.c_str();
    config.temporary_cache_dir = cache.c_str();
    const vesk_host_channel channel{this, &PortraitSession::Call, nullptr};
    engine_ = vesk_engine_create(&config, &channel);
  }
  ~PortraitSession() {
    if (engine_) vesk_engine_destroy(engine_);
  }

  bool ok() const { return engine_ != nullptr; }
  void Send(const char* method, const std::string& argument) {
    vesk_engine_send_message(engine_, "EditSceneMessageController", method, argument.c_str());
  }
  void Launch() { vesk_engine_send_message(engine_, "EditController", "EditEngineLaunch", nullptr); }
  // Frames at an app's pace until `method` has been called `count` times in all.
  bool Await(const std::string& method, int count = 1, int maxFrames = 240) {
    for (int i = 0; i < maxFrames && calls_[method] < count; ++i) {
      time_ += 1.0 / 60;
      vesk_engine_run_frame(engine_, time_);
      if (calls_[method] < count) std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return calls_[method] >= count;
  }
  int Calls(const std::string& method) { return calls_[method]; }
  // One touch message and the frame it runs in, as a finger moves.
  void Touch(const std::string& argument) {
    Send("OnBrushTouchPositionChanged", argument);
    time_ += 1.0 / 60;
    vesk_engine_run_frame(engine_, time_);
  }
  std::optional<bool> lastSaveSucceeded;

 private:
  static int Call(void* user, const char*, const char* method, const vesk_host_value* args, size_t count,
                  vesk_host_result* result) {
    auto& self = *static_cast<PortraitSession*>(user);
    const std::string name = method;
    ++self.calls_[name];
    if (name == "editUpdateFaceData") {
      const VeskEditEngine::NativeFacesData faces = VeskEditEngine::TestData();
      vesk_host_result_object(result);
      vesk_host_result_set_int(result, "faceCount", 1);
      vesk_host_result_set_floats(result, "pointsPtr", faces.points.data(), faces.points.size());
      vesk_host_result_begin_object(result, "face1");
      vesk_host_result_set_float(result, "yaw", faces.face1.yaw);
      vesk_host_result_set_float(result, "pitch", faces.face1.pitch);
      vesk_host_result_set_float(result, "roll", faces.face1.roll);
      vesk_host_result_set_int(result, "faceID", 1);
      vesk_host_result_end_object(result);
    }
    if (name == "onEditImagedSavedSuccess" && count == 2 && args[1].type == VESK_HOST_BOOL) {
      self.lastSaveSucceeded = args[1].as.b != 0;
    }
    return VESK_HOST_OK;
  }

  fs::path folder_;
  vesk_engine* engine_ = nullptr;
  std::map<std::string, int> calls_;
  double time_ = 0;
};

// One row: the render parameters' sections that differ from the all-zero request, and
// where the change must show.
struct StageRow {
  const char* name;
  std::string softSkin{};        // "name,value" entries, added to the zero list
  std::string background = "0";  // "mode,color1,color2"
  bool sticker = false;          // the test's sticker at (0.25, 0.75), a tenth as wide
  std::string makeup{};          // "strength|style"
  std::string deformation{};     // "name,value" entries
  // Mask brush strokes painted before the save, "mode" then "x y" points on the picture
  // (0..1, y up), each stroke across the sky in the top left; compared with the same save
  // without them.
  std::vector<std::pair<int, std::vector<std::pair<float, float>>>> strokes{};
  enum Where { Face, Background, Sticker, Brush, Reshaped, Nowhere } where = Face;
  friend void PrintTo(const StageRow& row, std::ostream* os) { *os << row.name; }
};

constexpr int kSize = 512;

// A bundled makeup style's text ("natural_brow.zip,1|..."): every makeup item.
std::string BundledStyle(const std::string& name) {
  std::string text =
      vesk::FileSystem::ReadTextFile(std::string(VESK_SOURCE_DIR) + "/assets/makeup/styles/" + name + ".txt")
          .value_or("");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Every soft-skin and face-optimisation setting the host can send, at 0.
constexpr const char* kZeroSoftSkin =
    "mopi,0|meibai,0|jili,0|fuse,0|pifusewen,0|baiya,0|qudou,0|hongxuesi,0|youguang,0|gaoguang,0|yinying,0|"
    "liangyan,0|falingwen,0|yuweiwen,0|yandai,0|heiyanquan,0";

class SavedPicture : public testing::TestWithParam<StageRow> {
 protected:
  static void SetUpTestSuite() {
    const fs::path sample = fs::path(VESK_SOURCE_DIR) / "out" / "samples" / "astronaut.png";
    if (!fs::exists(sample)) return;
    vesk::test::GlContext();
    folder_ = fs::temp_directory_path() / ("vesk_idphoto_saved_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(sample, folder_ / "photo.png");
    WriteFixtures();
    session_ = new PortraitSession(folder_);
    if (!session_->ok()) return;
    session_->Launch();
    session_->Send("SetEditSourceTexture", "0,0,0," + (folder_ / "photo.png").string() + ",0,2048");
    if (!session_->Await("tavoEditComponentPrepared")) return;
    session_->Send("SetBackgroundMaskTexture", (folder_ / "mask.png").string() + ",512,512,0");
    session_->Send("SetRenderingParams", std::string(kZeroSoftSkin) + "###0");
    if (!session_->Await("reportInitRendererComplete")) return;
    baseline_ = new vesk::Image(Save("baseline", kZeroSoftSkin + std::string("###0##0")));
  }

  static void TearDownTestSuite() {
    delete session_;
    delete baseline_;
    session_ = nullptr;
    baseline_ = nullptr;
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  void SetUp() override {
    if (baseline_ == nullptr || baseline_->empty()) GTEST_SKIP() << "no sample portrait or no engine session";
  }

  // The person mask: an ellipse around head and shoulders; the sticker: an opaque square.
  static void WriteFixtures() {
    vesk::Image mask = vesk::test::SolidImage(kSize, kSize, 0, 0, 0);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (InPerson(x, y)) std::fill_n(mask.pixel(x, y), 3, uint8_t{255});
      }
    }
    vesk::ImageFile::WritePng((folder_ / "mask.png").string(), mask);
    vesk::ImageFile::WritePng((folder_ / "sticker.png").string(), vesk::test::SolidImage(32, 32, 250, 30, 200));
  }
  static double PersonDistance(int x, int y) {
    const double dx = (x + 0.5 - 256) / 200.0, dy = (y + 0.5 - 230) / 250.0;
    return std::sqrt(dx * dx + dy * dy);
  }
  static bool InPerson(int x, int y) { return PersonDistance(x, y) <= 1; }

  // Saves with "softSkin#makeup#deformation#background#sticker#brush" and reads it back.
  static vesk::Image Save(const std::string& name, const std::string& parameters) {
    const std::string path = (folder_ / (name + ".png")).string();
    const int before = session_->Calls("onEditImagedSavedSuccess");
    session_->lastSaveSucceeded.reset();
    session_->Send("RequestFinalTexture", "0#" + path + "#" + parameters);
    if (!session_->Await("onEditImagedSavedSuccess", before + 1) || !session_->lastSaveSucceeded.value_or(false)) {
      return {};
    }
    return vesk::ImageFile::Read(path).value_or(vesk::Image{});
  }

  static Region RegionOf(const StageRow& row) {
    switch (row.where) {
      case StageRow::Face:
      case StageRow::Reshaped: {
        // The face mesh reaches past the landmarks onto forehead and jaw; the reshaping
        // mesh moves the face up to its rim, the person mask's outline with it.
        const auto& points = VeskEditEngine::TestData().points;
        float x0 = 1, x1 = 0, y0 = 1, y1 = 0;
        for (size_t i = 0; i + 1 < 212; i += 2) {
          x0 = std::min(x0, points[i]), x1 = std::max(x1, points[i]);
          y0 = std::min(y0, points[i + 1]), y1 = std::max(y1, points[i + 1]);
        }
        const float w = x1 - x0, h = y1 - y0;
        const float side = row.where == StageRow::Reshaped ? 0.6f : 0.15f;
        const float below = row.where == StageRow::Reshaped ? 0.6f : 0.15f;
        const float above = row.where == StageRow::Reshaped ? 1.0f : 0.6f;
        return {int((x0 - side * w) * kSize), int((y0 - below * h) * kSize), int((x1 + side * w) * kSize),
                int((y1 + above * h) * kSize)};
      }
      case StageRow::Sticker:  // 0.1 of the width, centred at (0.25, 0.75)
        return {128 - 28, 384 - 28, 128 + 28, 384 + 28};
      case StageRow::Brush:  // the strokes below, with the brush's reach (about 36 px across)
        return {int(0.05f * kSize) - 24, int(0.9f * kSize) - 24, int(0.2f * kSize) + 24, kSize - 1};
      default:
        return {0, 0, kSize - 1, kSize - 1};
    }
  }

  static inline fs::path folder_;
  static inline PortraitSession* session_ = nullptr;
  static inline vesk::Image* baseline_ = nullptr;
};

TEST_P(SavedPicture, ChangesInsideTheStageRegionAndNowhereElse) {
  const StageRow& row = GetParam();
  const std::string softSkin = row.softSkin.empty() ? kZeroSoftSkin : std::string(kZeroSoftSkin) + "|" + row.softSkin;
  const std::string sticker = row.sticker ? (folder_ / "sticker.png").string() + ",0.25,0.75,0,0.1" : "";
  const std::string sections = softSkin + "#" + row.makeup + "#" + row.deformation + "#" + row.background + "#" + sticker;
  // The brush rows compare with the same save before the strokes.
  vesk::Image reference;
  if (!row.strokes.empty()) {
    reference = Save(std::string(row.name) + "_before", sections + "#1");
    for (const auto& [mode, points] : row.strokes) {
      session_->Send("SetCurrentBrushMode", std::to_string(mode) + ",1");
      session_->Send("SetBrushSize", std::to_string(mode) + ",0.05");
      for (size_t i = 0; i <= points.size(); ++i) {
        // Picture to screen: the square portrait fills the middle 1080 x 1080 of 1080 x 1920.
        const auto [u, v] = points[std::min(i, points.size() - 1)];
        const float y = (960 + (v - 0.5f) * 1080) / 1920;
        session_->Touch(std::to_string(u) + "," + std::to_string(y) + "," + (i == 0 ? "0" : i == points.size() ? "2" : "1"));
      }
    }
    session_->Send("ResetBrushMaskToNormalState", "1");
  }
  const vesk::Image& compared = row.strokes.empty() ? *baseline_ : reference;
  const vesk::Image saved = Save(row.name, sections + (row.strokes.empty() ? "#0" : "#1"));
  if (!row.strokes.empty()) session_->Send("ClearBrush", "");
  ASSERT_FALSE(saved.empty()) << "the save failed";
  ASSERT_FALSE(compared.empty()) << "the save to compare with failed";
  ASSERT_EQ(saved.width, compared.width);
  const Region region = RegionOf(row);

  int insideMax = 0, outsideMax = 0, outsideX = -1, outsideY = -1;
  double insideSum = 0;
  size_t insideCount = 0;
  for (int y = 0; y < saved.height; ++y) {
    for (int x = 0; x < saved.width; ++x) {
      int d = 0;
      for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(saved.pixel(x, y)[c]) - int(compared.pixel(x, y)[c])));
      bool inside = region.contains(x, y);
      if (row.where == StageRow::Background) {
        const double r = PersonDistance(x, y);
        if (std::abs(r - 1) < 0.02) continue;  // the outline blends both
        inside = r > 1;
      }
      if (inside) {
        insideMax = std::max(insideMax, d), insideSum += d, ++insideCount;
      } else if (d > outsideMax) {
        outsideMax = d, outsideX = x, outsideY = y;
      }
    }
  }
  vesk::test::WriteForReview(std::string("idphoto_saved_") + row.name, saved);
  RecordProperty("inside_max", insideMax);
  RecordProperty("outside_max", outsideMax);
  if (row.where == StageRow::Nowhere) {
    EXPECT_EQ(insideMax, 0) << "a pass-through changed the picture";
    return;
  }
  EXPECT_GE(insideMax, 3) << "the setting does not reach the saved picture (mean " << insideSum / insideCount << ")";
  EXPECT_LE(outsideMax, 1) << "changed outside its region at (" << outsideX << ", " << outsideY << ")";
}

// From a megapixel on, the storage of the component's picture targets is made beside the
// main thread while the photo goes up. The sample at twice its size, every pixel four
// times, must save as the sample does, every pixel four times.
TEST_F(SavedPicture, AMegapixelPhotoSavesAsTheSampleAtTwiceItsSize) {
  const vesk::Image sample = vesk::ImageFile::Read((folder_ / "photo.png").string()).value_or(vesk::Image{});
  ASSERT_EQ(sample.width, kSize);
  constexpr int kTwice = 2 * kSize;
  vesk::Image doubled = vesk::test::SolidImage(kTwice, kTwice, 0, 0, 0);
  for (int y = 0; y < kTwice; ++y) {
    for (int x = 0; x < kTwice; ++x) std::copy_n(sample.pixel(x / 2, y / 2), 4, doubled.pixel(x, y));
  }
  const fs::path folder = folder_ / "twice";
  fs::create_directories(folder);
  const std::string photo = (folder / "photo.png").string(), savedPath = (folder / "saved.png").string();
  ASSERT_TRUE(vesk::ImageFile::WritePng(photo, doubled));

  PortraitSession session(folder);
  ASSERT_TRUE(session.ok());
  session.Launch();
  session.Send("SetEditSourceTexture", "0,0,0," + photo + ",0,2048");
  ASSERT_TRUE(session.Await("tavoEditComponentPrepared"));
  session.Send("SetBackgroundMaskTexture", (folder_ / "mask.png").string() + ",512,512,0");
  session.Send("SetRenderingParams", std::string(kZeroSoftSkin) + "###0");
  ASSERT_TRUE(session.Await("reportInitRendererComplete"));
  session.Send("RequestFinalTexture", "0#" + savedPath + "#" + kZeroSoftSkin + "###0##0");
  ASSERT_TRUE(session.Await("onEditImagedSavedSuccess"));
  const vesk::Image saved = vesk::ImageFile::Read(savedPath).value_or(vesk::Image{});
  ASSERT_EQ(saved.width, kTwice);

  // Each 2 x 2 block against the sample's saved pixel, in colour: the alpha is the person
  // mask, which the engine scales to each photo, so its outline differs.
  vesk::Image halved = *baseline_;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sum = saved.pixel(2 * x, 2 * y)[c] + saved.pixel(2 * x + 1, 2 * y)[c] +
                        saved.pixel(2 * x, 2 * y + 1)[c] + saved.pixel(2 * x + 1, 2 * y + 1)[c];
        halved.pixel(x, y)[c] = uint8_t((sum + 2) / 4);
      }
    }
  }
  EXPECT_TRUE(vesk::test::ImagesNear("idphoto_saved_twice", halved, *baseline_, 8, 0.5));
}

INSTANTIATE_TEST_SUITE_P(
    Stages, SavedPicture,
    testing::Values(
        // Skin smoothing and toning.
        StageRow{"mopi", "mopi,1"}, StageRow{"meibai", "meibai,1"}, StageRow{"jili", "jili,1"},
        StageRow{"fuse", "fuse,1"}, StageRow{"pifusewen", "pifusewen,1"},
        // Face optimisation, all eleven.
        StageRow{"baiya", "baiya,1"}, StageRow{"qudou", "qudou,1"}, StageRow{"hongxuesi", "hongxuesi,1"},
        StageRow{"youguang", "youguang,1"}, StageRow{"gaoguang", "gaoguang,1"}, StageRow{"yinying", "yinying,1"},
        StageRow{"liangyan", "liangyan,1"}, StageRow{"falingwen", "falingwen,1"}, StageRow{"yuweiwen", "yuweiwen,1"},
        StageRow{"yandai", "yandai,1"}, StageRow{"heiyanquan", "heiyanquan,1"},
        // Background and sticker.
        StageRow{.name = "background", .background = "1,438EDB,438EDB", .where = StageRow::Background},
        StageRow{.name = "sticker", .sticker = true, .where = StageRow::Sticker},
        // The mask brush: a stroke adds the person over the new background, colour and
        // alpha; an eraser over the whole stroke takes it all away again.
        StageRow{.name = "brush",
                 .background = "1,438EDB,438EDB",
                 .strokes = {{1, {{0.05f, 0.93f}, {0.1f, 0.93f}, {0.15f, 0.93f}, {0.2f, 0.93f}}}},
                 .where = StageRow::Brush},
        StageRow{.name = "brush_erased",
                 .background = "1,438EDB,438EDB",
                 .strokes = {{1, {{0.05f, 0.93f}, {0.1f, 0.93f}, {0.15f, 0.93f}, {0.2f, 0.93f}}},
                             {2, {{0.0f, 0.93f}, {0.08f, 0.93f}, {0.16f, 0.93f}, {0.24f, 0.93f}}},
                             {2, {{0.0f, 0.95f}, {0.12f, 0.95f}, {0.24f, 0.95f}}},
                             {2, {{0.0f, 0.91f}, {0.12f, 0.91f}, {0.24f, 0.91f}}}},
                 .where = StageRow::Nowhere},
        // Style makeup from the bundled packages, by their names: one item, each style whole;
        // an empty style is no makeup at all.
        StageRow{.name = "makeup_lip", .makeup = "1|natural_lip.zip,6"},
        StageRow{.name = "makeup_natural", .makeup = "1|" + BundledStyle("natural")},
        StageRow{.name = "makeup_office", .makeup = "1|" + BundledStyle("office")},
        StageRow{.name = "makeup_evening", .makeup = "1|" + BundledStyle("evening")},
        StageRow{.name = "makeup_none", .makeup = "0.8|", .where = StageRow::Nowhere},
        // Reshaping: the face, the eyes, the mouth and the nose moved; names the stage does
        // not know change nothing.
        StageRow{.name = "xiaolian", .deformation = "xiaolian,1", .where = StageRow::Reshaped},
        StageRow{.name = "yandaxiao", .deformation = "yandaxiao,1", .where = StageRow::Reshaped},
        StageRow{.name = "zuidaxiao", .deformation = "zuidaxiao,-1", .where = StageRow::Reshaped},
        StageRow{.name = "shoubiyi", .deformation = "shoubiyi,1|changbi,1", .where = StageRow::Reshaped},
        StageRow{.name = "reshaping_unknown", .deformation = "shoulian,1|dayan,1", .where = StageRow::Nowhere}),

    [](const testing::TestParamInfo<StageRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace idphoto_test
