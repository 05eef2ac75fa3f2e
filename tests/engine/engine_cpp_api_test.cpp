// The C++ wrapper: ownership follows the object, messages and frames reach the engine.
#include <gtest/gtest.h>

#include <utility>

#include "support/log_capture.h"
#include "vesk/vesk_engine.hpp"

namespace {

TEST(EngineCppApi, OwnsTheEngineAndForwardsCalls) {
  vesk::test::LogCapture log;
  {
    vesk::api::Engine engine;
    ASSERT_TRUE(engine);
    engine.SetScreenSize(64, 48);
    EXPECT_TRUE(engine.Send("EditController", "EditEngineLaunch"));
    EXPECT_TRUE(engine.Send("EditSceneMessageController", "SetDebugMode", "0"));
    engine.RunFrame(1.0 / 60);
    EXPECT_EQ(log.count("启动EditEngineLaunch"), 1u);
    const auto view = engine.view();
    EXPECT_NE(view.texture, 0u);
    EXPECT_EQ(view.width, 64);
    EXPECT_EQ(view.height, 48);

    vesk::api::Engine moved = std::move(engine);
    EXPECT_FALSE(engine);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_TRUE(moved);
    moved.RunFrame(2.0 / 60);
  }
  EXPECT_EQ(vesk::api::Engine::LiveGlObjects(), 0) << "destroying the wrapper destroys the engine";
}

}  // namespace
