// The engine through its C API, as an embedding app drives it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/io/image_file.h"

#include "support/log_capture.h"
#include "vesk/vesk_engine.h"

namespace {

// Keeps host calls and events in one list, in order of arrival. The C callbacks are static and
// find their recorder through the user pointer. Arguments are dropped, so tests can check which
// method was called but not with what.
struct RecordedHost {
  std::vector<std::string> calls;
  static int Call(void* user, const char* className, const char* method, const vesk_host_value*,
                  size_t, vesk_host_result*) {
    static_cast<RecordedHost*>(user)->calls.push_back(std::string(className) + "." + method);
    return VESK_HOST_OK;
  }
  static void Event(void* user, int32_t id) {
    static_cast<RecordedHost*>(user)->calls.push_back("event " + std::to_string(id));
  }
  // The channel carries this object's address, so the recorder must stay in place for as long as
  // an engine may call it.
  vesk_host_channel channel() { return {this, &Call, &Event}; }
};

// Creates an engine with a recording host for each test and destroys it afterwards, checking that
// no GL object survives.
class EngineApi : public ::testing::Test {
 protected:
  void SetUp() override {
    vesk_config config;
    vesk_config_init(&config);
    const vesk_host_channel channel = host.channel();
    engine = vesk_engine_create(&config, &channel);
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override {
    // Objects are counted after the destroy. If creation failed, engine is still null, which the
    // destroy call accepts.
    vesk_engine_destroy(engine);
    EXPECT_EQ(vesk_engine_live_gl_objects(), 0) << "the engine left GL objects behind";
  }
  void Frames(int count) {
    // The frame counter carries on between calls, so the clock moves forward by 1/60 s a frame and
    // never restarts within a test.
    for (int i = 0; i < count; ++i) vesk_engine_run_frame(engine, ++frame / 60.0);
  }

  // A member, so capture begins before SetUp creates the engine; the Start message logged during
  // creation would otherwise be missed.
  vesk::test::LogCapture log;
  RecordedHost host;
  vesk_engine* engine = nullptr;
  int frame = 0;
};

TEST_F(EngineApi, LaunchExitRelaunchFollowTheControllerLog) {
  EXPECT_EQ(log.count("From Tavo :启动Start:EditEngine"), 1u) << "Start runs when the engine is created";
  vesk_engine_send_message(engine, "EditController", "EditEngineLaunch", nullptr);
  vesk_engine_send_message(engine, "EditController", "EditEngineLaunch", nullptr);
  Frames(1);
  EXPECT_EQ(log.count("From Tavo :启动EditEngineLaunch"), 1u) << "a second launch does nothing";
  vesk_engine_send_message(engine, "EditController", "EditEngineExit", nullptr);
  // Exit and relaunch are sent with no frame between them, so their order has to be kept. Counts
  // run over the whole test, hence 2 launches in total at the end.
  vesk_engine_send_message(engine, "EditController", "EditEngineLaunch", nullptr);
  Frames(1);
  EXPECT_EQ(log.count("From Tavo :关闭EditEngineExit"), 1u);
  EXPECT_EQ(log.count("From Tavo :启动EditEngineLaunch"), 2u);
}

TEST_F(EngineApi, BadInputIsLoggedAndChangesNothing) {
  EXPECT_NE(vesk_engine_send_message(engine, nullptr, "EditEngineLaunch", nullptr), 0);
  EXPECT_NE(vesk_engine_send_message(engine, "EditController", nullptr, nullptr), 0);
  // The return values of these three sends are not checked; their refusals are looked for in the
  // log after the frames below.
  vesk_engine_send_message(engine, "NoSuchObject", "Anything", "1,2");
  vesk_engine_send_message(engine, "EditController", "NoSuchMethod", nullptr);
  vesk_engine_send_message(engine, "EditController", "EditEngineLaunch", "unexpected");
  // In UTF-8 the byte E9 must be followed by two continuation bytes, and here none follows. One
  // bad text is in the method name and the next in the argument, which gives the count of 2 below.
  EXPECT_NE(vesk_engine_send_message(engine, "EditController", "EditEngineLaunch\xE9", nullptr), 0);
  EXPECT_NE(vesk_engine_send_message(engine, "EditSceneMessageController", "RequestFinalTexture",
                                     "0#caf\xE9.png#"),
            0);
  vesk_engine_set_screen_size(engine, -5, 0);
  Frames(2);
  EXPECT_TRUE(log.contains("NoSuchObject"));
  EXPECT_TRUE(log.contains("NoSuchMethod"));
  EXPECT_EQ(log.count("启动EditEngineLaunch"), 0u) << "a no-argument method refuses a text";
  EXPECT_EQ(log.count("its text is not UTF-8"), 2u);
  // The engine still works afterwards.
  vesk_engine_send_message(engine, "EditController", "EditEngineLaunch", nullptr);
  Frames(1);
  EXPECT_EQ(log.count("启动EditEngineLaunch"), 1u);
}

TEST(EngineApiConfig, AConfigOfAnotherLayoutIsRefused) {
  vesk::test::LogCapture log;
  vesk_config config;
  vesk_config_init(&config);
  EXPECT_EQ(config.struct_size, sizeof(vesk_config));
  const uint32_t right = config.struct_size;
  // Larger sizes are refused as well as smaller ones, so the size must match exactly.
  for (const uint32_t size : {0u, right - 8, right + 8}) {
    SCOPED_TRACE(size);
    // Cleared so that the message found below was logged for this size.
    log.clear();
    config.struct_size = size;
    EXPECT_EQ(vesk_engine_create(&config, nullptr), nullptr);
    EXPECT_TRUE(log.contains("vesk_engine_create: vesk_config.struct_size is " + std::to_string(size)))
        << "the refusal names the size it got";
  }
  EXPECT_EQ(vesk_engine_live_gl_objects(), 0) << "a refused config makes no context";
  // Restoring the size alone makes the same config acceptable, which shows that nothing else in it
  // caused the refusals. A null host channel is accepted too.
  config.struct_size = right;
  vesk_engine* engine = vesk_engine_create(&config, nullptr);
  EXPECT_NE(engine, nullptr);
  vesk_engine_destroy(engine);
}

TEST(EngineApiConfig, ThePixelBudgetHoldsForPictureFiles) {
  // A 48 x 64 picture (3072 pixels) against a budget of 3000 and of the default.
  const std::string path = std::string(::testing::TempDir()) + "vesk_budget_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(vesk::ImageFile::WritePng(path, {48, 64, std::vector<uint8_t>(48 * 64 * 4, 128)}));
  for (const int64_t budget : {int64_t{3000}, int64_t{0}}) {
    SCOPED_TRACE(budget);
    // A new capture for each budget; otherwise the refusal logged at 3000 would still be found in
    // the pass with the default.
    vesk::test::LogCapture log;
    vesk_config config;
    vesk_config_init(&config);
    config.max_image_pixels = budget;
    RecordedHost host;
    const vesk_host_channel channel = host.channel();
    vesk_engine* engine = vesk_engine_create(&config, &channel);
    ASSERT_NE(engine, nullptr);
    vesk_engine_send_message(engine, "EditController", "EditEngineLaunch", nullptr);
    vesk_engine_send_message(engine, "EditSceneMessageController", "SetEditSourceTexture",
                             ("0,0,0," + path + ",0,2048").c_str());
    for (int i = 0; i < 3; ++i) vesk_engine_run_frame(engine, i / 60.0);
    EXPECT_EQ(log.contains("exceeds the budget of 3000"), budget == 3000);
    // The request for face data serves as the sign that the picture was accepted, since it reaches
    // the host when the load goes through.
    const bool asked = std::find(host.calls.begin(), host.calls.end(), "HostEditCallback.editUpdateFaceData") !=
                       host.calls.end();
    EXPECT_EQ(asked, budget == 0) << "only a picture within the budget is taken";
    // Destroyed inside the loop, while the recorder its channel points to still exists.
    vesk_engine_destroy(engine);
  }
  std::remove(path.c_str());
}

// The calls without a result pass by returning at all. The other two must answer: texture 0, even
// with null size pointers, and a non-zero status for the message.
TEST(EngineApiNull, NullEngineIsIgnored) {
  vesk_engine_destroy(nullptr);
  vesk_engine_run_frame(nullptr, 0);
  vesk_engine_touch(nullptr, 0, 0, 0, 0);
  EXPECT_EQ(vesk_engine_view_texture(nullptr, nullptr, nullptr), 0u);
  EXPECT_NE(vesk_engine_send_message(nullptr, "a", "b", nullptr), 0);
}

}  // namespace
