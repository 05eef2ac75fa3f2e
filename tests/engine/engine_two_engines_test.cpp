// Two engines in one process, each on its own GL context: they render what each would
// render alone, keep their own settings, count their GL objects apart, and leave nothing
// behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

#include "platform/io/image_file.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"
#include "support/sample_face_answer.h"
#include "vesk/vesk_engine.h"

namespace {

namespace fs = std::filesystem;

// One folder per test: CTest runs the tests of this file in parallel processes.
fs::path WorkFolder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() /
                 (std::string("vesk_two_engines_") + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(f);
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

// A diagonal colour ramp, different for each `seed`.
vesk::Image Picture(int width, int height, int seed) {
  vesk::Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = uint8_t((x * 255 / width + seed * 70) % 256);
      p[1] = uint8_t(y * 255 / height);
      p[2] = uint8_t((seed * 90 + (x + y)) % 256);
      p[3] = 255;
    }
  }
  return image;
}

// A host that answers face detection with the engine's sample face and records the
// methods it is called with.
struct FaceHost {
  std::vector<std::string> calls;

  static int Call(void* user, const char*, const char* method, const vesk_host_value*, size_t,
                  vesk_host_result* result) {
    static_cast<FaceHost*>(user)->calls.emplace_back(method);
    if (std::string(method) != "editUpdateFaceData") return VESK_HOST_OK;
    vesk::test::AnswerWithSampleFace(result);
    return VESK_HOST_OK;
  }
  static void Event(void*, int32_t) {}
  bool heard(const std::string& method) const {
    return std::find(calls.begin(), calls.end(), method) != calls.end();
  }
};

// One app session on one engine: the picture from a file, the ID-photo component, then
// the final PNG. In editor mode the engine supplies its sample face itself.
class Session {
 public:
  Session(std::string name, bool desktopEditor, const vesk::Image& picture, int64_t maxImagePixels = 0)
      : name_(std::move(name)), desktopEditor_(desktopEditor) {
    picturePath_ = (WorkFolder() / (name_ + "_source.png")).string();
    EXPECT_TRUE(vesk::ImageFile::WritePng(picturePath_, picture));
    const fs::path data = WorkFolder() / (name_ + "_data");
    persistent_ = (data / "persistent").string();
    cache_ = (data / "cache").string();
    vesk_config config;
    vesk_config_init(&config);
    config.desktop_editor = desktopEditor ? 1 : 0;
    config.persistent_data_dir = persistent_.c_str();
    config.temporary_cache_dir = cache_.c_str();
    config.max_image_pixels = maxImagePixels;
    const vesk_host_channel channel{&host, &FaceHost::Call, &FaceHost::Event};
    engine_ = vesk_engine_create(&config, &channel);
  }
  ~Session() { vesk_engine_destroy(engine_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  vesk_engine* engine() const { return engine_; }
  FaceHost host;

  // Each step runs one frame, so that two sessions can take turns frame by frame.
  // False once the session has nothing left to do.
  bool Step() {
    switch (step_++) {
      case 0:
        vesk_engine_set_screen_size(engine_, 360, 640);
        Send("EditController", "EditEngineLaunch");
        break;
      case 2:
        Send("EditSceneMessageController", "SetEditSourceTexture", "0,0,0," + picturePath_ + ",0,2048");
        break;
      case 16:
        Send("EditSceneMessageController", "SetRenderingParams", "mopi,0.8|meibai,0.5###1,438EDB,438EDB");
        break;
      case 20:
        fs::remove(savedPath());
        Send("EditSceneMessageController", "RequestFinalTexture",
             "0#" + savedPath() + "#mopi,0.8|meibai,0.5###1,438EDB,438EDB##0");
        break;
      default:
        // Done once the file is there and, for a host, its answer has arrived (the file
        // is written on the worker; the answer follows on a later frame).
        if (step_ > 21 && fs::exists(savedPath()) && (desktopEditor_ || host.heard("onEditImagedSavedSuccess"))) {
          return false;
        }
        if (step_ > 2000) return false;
        // Frames are quick here; give the worker time on a busy machine.
        if (step_ > 80) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    vesk_engine_run_frame(engine_, ++frame_ / 60.0);
    return true;
  }
  void RunToEnd() {
    while (Step()) {
    }
  }
  // Runs frames until `done` holds, at most `limit`; whether it came to hold.
  template <class Done>
  bool RunUntil(Done done, int limit = 60) {
    for (int i = 0; i < limit && !done(); ++i) vesk_engine_run_frame(engine_, ++frame_ / 60.0);
    return done();
  }
  const std::string& persistentFolder() const { return persistent_; }

  std::string savedPath() const { return (WorkFolder() / (name_ + "_saved.png")).string(); }
  std::optional<vesk::Image> Saved() const { return vesk::ImageFile::Read(savedPath()); }
  // The on-screen view, read back in the engine's context.
  vesk::Image View() const {
    int width = 0, height = 0;
    const uint32_t texture = vesk_engine_view_texture(engine_, &width, &height);
    return vesk::test::ReadTexture(texture, width, height);
  }

  void Send(const char* object, const char* method, const std::string& argument) {
    vesk_engine_send_message(engine_, object, method, argument.c_str());
  }
  void Send(const char* object, const char* method) {
    vesk_engine_send_message(engine_, object, method, nullptr);
  }

 private:
  std::string name_, picturePath_, persistent_, cache_;
  bool desktopEditor_;
  vesk_engine* engine_ = nullptr;
  int step_ = 0;
  int frame_ = 0;
};

TEST(TwoEngines, InterleavedSessionsRenderWhatEachRendersAlone) {
  const vesk::Image portrait = Picture(96, 128, 0), other = Picture(128, 96, 1);
  vesk::Image aloneViewA, aloneViewB;
  {
    Session a("alone_a", true, portrait);
    ASSERT_NE(a.engine(), nullptr);
    a.RunToEnd();
    aloneViewA = a.View();
  }
  {
    Session b("alone_b", false, other);
    ASSERT_NE(b.engine(), nullptr);
    b.RunToEnd();
    aloneViewB = b.View();
  }
  const auto aloneA = vesk::ImageFile::Read((WorkFolder() / "alone_a_saved.png").string());
  const auto aloneB = vesk::ImageFile::Read((WorkFolder() / "alone_b_saved.png").string());
  ASSERT_TRUE(aloneA && aloneB) << "each session alone saves its picture";
  ASSERT_EQ(aloneA->width, 96);
  ASSERT_EQ(aloneB->width, 128);
  EXPECT_NE(aloneA->rgba, portrait.rgba) << "the session edits the picture";

  Session a("side_a", true, portrait), b("side_b", false, other);
  ASSERT_NE(a.engine(), nullptr);
  ASSERT_NE(b.engine(), nullptr);
  for (bool moreA = true, moreB = true; moreA || moreB;) {
    if (moreA) moreA = a.Step();
    if (moreB) moreB = b.Step();
  }
  const auto savedA = a.Saved(), savedB = b.Saved();
  ASSERT_TRUE(savedA && savedB) << "both engines save";
  // Each engine keeps its own mode: the editor one sends nothing to a host.
  EXPECT_FALSE(a.host.heard("onEditImagedSavedSuccess"));
  EXPECT_TRUE(b.host.heard("onEditImagedSavedSuccess"));
  EXPECT_TRUE(vesk::test::ImagesNear("two_engines_saved_a", *savedA, *aloneA, 1, 0.01));
  EXPECT_TRUE(vesk::test::ImagesNear("two_engines_saved_b", *savedB, *aloneB, 1, 0.01));
  EXPECT_TRUE(vesk::test::ImagesNear("two_engines_view_a", a.View(), aloneViewA, 1, 0.01));
  EXPECT_TRUE(vesk::test::ImagesNear("two_engines_view_b", b.View(), aloneViewB, 1, 0.01));
}

// From a megapixel on, each engine has its picture targets' storage made beside its main
// thread while the picture goes up: two such sessions taking turns save what each saves
// alone, and leave nothing behind.
TEST(TwoEngines, MegapixelSessionsTakingTurnsSaveWhatEachSavesAlone) {
  const vesk::Image first = Picture(1024, 1024, 6), second = Picture(1024, 1280, 7);
  std::optional<vesk::Image> aloneA, aloneB;
  {
    Session a("big_alone_a", false, first);
    a.RunToEnd();
    aloneA = a.Saved();
  }
  {
    Session b("big_alone_b", false, second);
    b.RunToEnd();
    aloneB = b.Saved();
  }
  ASSERT_TRUE(aloneA && aloneB) << "each session alone saves its picture";
  {
    Session a("big_side_a", false, first), b("big_side_b", false, second);
    for (bool moreA = true, moreB = true; moreA || moreB;) {
      if (moreA) moreA = a.Step();
      if (moreB) moreB = b.Step();
    }
    const auto savedA = a.Saved(), savedB = b.Saved();
    ASSERT_TRUE(savedA && savedB) << "both engines save";
    EXPECT_TRUE(vesk::test::ImagesNear("two_engines_big_a", *savedA, *aloneA, 1, 0.01));
    EXPECT_TRUE(vesk::test::ImagesNear("two_engines_big_b", *savedB, *aloneB, 1, 0.01));
  }
  EXPECT_EQ(vesk_engine_live_gl_objects(), 0);
}

// Files of a folder whose names start with `prefix`, 0 for a missing folder.
int FilesStartingWith(const fs::path& folder, const std::string& prefix) {
  int n = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    n += entry.path().filename().string().starts_with(prefix);
  }
  return n;
}

TEST(TwoEngines, EachKeepsItsOwnFoldersAndPictureBudget) {
  vesk::test::LogCapture log;
  Session a("folders_a", false, Picture(64, 48, 4)), b("folders_b", false, Picture(64, 48, 5), 1000);
  ASSERT_NE(a.engine(), nullptr);
  ASSERT_NE(b.engine(), nullptr);
  for (bool moreA = true, moreB = true; moreA || moreB;) {
    if (moreA) moreA = a.Step();
    if (moreB) moreB = b.Step();
  }
  EXPECT_TRUE(a.Saved()) << "3072 pixels are within the default budget";
  EXPECT_FALSE(fs::exists(b.savedPath())) << "but not within B's 1000";
  EXPECT_EQ(log.count("exceeds the budget of 1000"), 1u);

  // B was created last; A's main history still goes to A's own folder.
  a.Send("EditSceneMessageController", "InitializeStep");
  a.Send("EditSceneMessageController", "RequestFinalRenderedTexture", "1");
  const fs::path historyA = fs::path(a.persistentFolder()) / "editMain_history";
  EXPECT_TRUE(a.RunUntil([&] { return FilesStartingWith(historyA, "StepFile_") > 0; }));
  EXPECT_EQ(FilesStartingWith(fs::path(b.persistentFolder()) / "editMain_history", "StepFile_"), 0);
}

TEST(TwoEngines, CountTheirGlObjectsApartAndLeaveNothingBehind) {
  ASSERT_EQ(vesk_engine_live_gl_objects(), 0);
  EXPECT_EQ(vesk_engine_gl_objects(nullptr), 0);
  auto a = std::make_unique<Session>("count_a", true, Picture(64, 80, 2));
  ASSERT_NE(a->engine(), nullptr);
  a->RunToEnd();
  const int64_t countA = vesk_engine_gl_objects(a->engine());
  EXPECT_GT(countA, 0);
  EXPECT_EQ(vesk_engine_live_gl_objects(), countA);
  {
    Session b("count_b", false, Picture(80, 64, 3));
    b.RunToEnd();
    EXPECT_GT(vesk_engine_gl_objects(b.engine()), 0);
    EXPECT_EQ(vesk_engine_gl_objects(a->engine()), countA) << "B's work is not counted in A";
    EXPECT_EQ(vesk_engine_live_gl_objects(), countA + vesk_engine_gl_objects(b.engine()));
  }
  EXPECT_EQ(vesk_engine_live_gl_objects(), countA) << "destroying B leaves A's objects alone";
  a.reset();
  EXPECT_EQ(vesk_engine_live_gl_objects(), 0);

  for (int cycle = 0; cycle < 20; ++cycle) {
    Session s("cycle", cycle % 2 == 0, Picture(48, 64, cycle));
    ASSERT_NE(s.engine(), nullptr);
    s.RunToEnd();
  }
  EXPECT_EQ(vesk_engine_live_gl_objects(), 0) << "20 create/destroy cycles leave nothing behind";
}

}  // namespace
