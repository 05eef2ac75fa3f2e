// Style makeup through the public C API: an engine destroyed while a style is still
// loading, or after one was shown, leaves no GL object behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <unistd.h>

#include "id_photo/main_test_fixture.h"
#include "makeup_rig.h"
#include "platform/io/image_file.h"
#include "support/sample_face_answer.h"
#include "vesk/vesk_engine.h"

namespace makeup_test {
namespace {

namespace fs = std::filesystem;

// The app's side of the channel. It answers the request for face data with a sample face and notes
// the two calls the tests wait for; every other call gets OK with the result left untouched.
struct FaceHost {
  bool prepared = false, rendered = false;
  static int Call(void* user, const char*, const char* method, const vesk_host_value*, size_t,
                  vesk_host_result* result) {
    auto* self = static_cast<FaceHost*>(user);
    const std::string m = method;
    if (m == "tavoEditComponentPrepared") self->prepared = true;
    if (m == "reportInitRendererComplete") self->rendered = true;
    if (m != "editUpdateFaceData") return VESK_HOST_OK;
    vesk::test::AnswerWithSampleFace(result);
    return VESK_HOST_OK;
  }
  static void Event(void*, int32_t) {}
};

// SetUp takes an engine through launch and picture loading until the host hears that the component
// is prepared, so each test starts at the point where a style can be sent.
class MakeupEngine : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep folders apart when tests run side by side.
    folder = fs::temp_directory_path() / ("vesk_makeup_engine_" + std::to_string(::getpid()) + "_" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    picture = (folder / "photo.png").string();
    const auto portrait = idphoto_test::RealPortrait();
    const vesk::Image image = portrait ? *portrait : idphoto_test::SyntheticPortrait();
    ASSERT_TRUE(vesk::ImageFile::WritePng(picture, image));
    // The config takes bare pointers, so these strings are members that outlive the call creating
    // the engine.
    persistent = (folder / "persistent").string();
    cache = (folder / "cache").string();
    vesk_config config;
    vesk_config_init(&config);
    config.persistent_data_dir = persistent.c_str();
    config.temporary_cache_dir = cache.c_str();
    // Read before the engine exists, so whatever it creates and does not release shows up in
    // TearDown.
    liveBefore = vesk_engine_live_gl_objects();
    const vesk_host_channel channel{&host, &FaceHost::Call, &FaceHost::Event};
    engine = vesk_engine_create(&config, &channel);
    ASSERT_NE(engine, nullptr);
    vesk_engine_set_screen_size(engine, 360, 640);
    vesk_engine_send_message(engine, "EditController", "EditEngineLaunch", nullptr);
    Frame();
    vesk_engine_send_message(engine, "EditSceneMessageController", "SetEditSourceTexture",
                             ("0,0,0," + picture + ",0,2048").c_str());
    // Sixty frames at most, one second of engine time. If the host never hears of it, the
    // assertion below fails instead of the loop running on.
    for (int i = 0; i < 60 && !host.prepared; ++i) Frame();
    ASSERT_TRUE(host.prepared);
  }
  void TearDown() override {
    // Null when the test destroyed the engine itself, which is why the tests clear the pointer.
    // The object count is compared in both cases.
    if (engine) vesk_engine_destroy(engine);
    EXPECT_EQ(vesk_engine_live_gl_objects(), liveBefore);
    fs::remove_all(folder);
  }
  void Frame() { vesk_engine_run_frame(engine, ++frames / 60.0); }
  void SendStyle(const std::string& style) {
    // Sections are split at '#'. The second one is the makeup, with the strength before the bar
    // and the style's packages after it.
    vesk_engine_send_message(engine, "EditSceneMessageController", "SetRenderingParams",
                             ("mopi,0.5#1|" + BundledStyle(style) + "##1,438EDB,438EDB").c_str());
  }

  fs::path folder;
  std::string picture, persistent, cache;
  FaceHost host;
  vesk_engine* engine = nullptr;
  int frames = 0;
  int64_t liveBefore = 0;  // objects of other tests in this process
};

TEST_F(MakeupEngine, DestroyedWhileAStyleLoads) {
  SendStyle("evening");
  Frame();  // the packages are on the worker now
  // Proves the style is still on its way; otherwise this would test the same case as destroying
  // after a style was shown.
  EXPECT_FALSE(host.rendered);
  vesk_engine_destroy(engine);
  engine = nullptr;
}

TEST_F(MakeupEngine, DestroyedAfterStylesWereShownAndReplaced) {
  SendStyle("natural");
  // Packages load on the engine's worker while frames go on: give it time between frames.
  for (int i = 0; i < 3000 && !host.rendered; ++i) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(host.rendered);
  SendStyle("office");
  // Frames without any wait, so the cancel may find the office packages loaded or still loading.
  for (int i = 0; i < 5; ++i) Frame();
  vesk_engine_send_message(engine, "EditSceneMessageController", "CancelStyleMakeup", nullptr);
  Frame();
  vesk_engine_destroy(engine);
  engine = nullptr;
}

}  // namespace
}  // namespace makeup_test
