/*
 * Checks how the edit scene is started, launched and closed through its controller. The first
 * scene update runs the controller's Start, which logs the root's name, sets the frame rate and
 * launches only in the desktop editor; otherwise a launch is an explicit call. A launch activates
 * the root and then has the scene message manager found on it preload, while an exit deactivates
 * the root again. The launch flag keeps a second launch from preloading twice. Tests read the
 * outcome from the fake manager's events and the captured log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_bridge/edit_controller.h"
#include "host_bridge/engine_environment.h"
#include "host_bridge/scene_message_manager.h"
#include "platform/scene/scene.h"
#include "support/log_capture.h"

namespace VeskEditEngine {
namespace {

// Stands in for the scene controller on the edit scene's root.
struct FakeSceneManager : vesk::Component, ISceneMessageManager {
  void CleanUp() override { events.push_back("CleanUp"); }
  void Preload() override {
    // Notes the root's state at the moment of the call, so a preload that came before the
    // activation would show up as inactive.
    events.push_back(sceneObject().activeInHierarchy() ? "Preload(active)" : "Preload(inactive)");
  }
  std::vector<std::string> events;
};

class EditControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    root.SetActive(false);  // the edit scene waits for the launch
    controller.EditEngine = &root;
    // Starts from 0, so the 60 seen later can only have been set by the controller.
    EngineEnvironment::targetFrameRate = 0;
  }
  void TearDown() override {
    EngineEnvironment::isDesktopEditor = false;
    EngineEnvironment::targetFrameRate = 0;
  }

  // Declared first because the objects below are created in it, and members are initialised in
  // this order.
  vesk::Scene scene;
  vesk::SceneObject& root = vesk::SceneObject::Create(scene, "EditScene");
  FakeSceneManager& manager = root.AddComponent<FakeSceneManager>();
  EditController& controller =
      vesk::SceneObject::Create(scene, "EditController").AddComponent<EditController>();
  vesk::test::LogCapture logs;
};

TEST_F(EditControllerTest, StartLogsTheRootAndAsksForSixtyFramesWithoutLaunching) {
  // Set beforehand to show that Start clears the flag; left true, it would turn the first launch
  // into a silent no-op.
  controller.isLaunch = true;
  scene.Update();
  EXPECT_FALSE(controller.isLaunch);
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"From Tavo :启动Start:EditScene"}));
  EXPECT_EQ(EngineEnvironment::targetFrameRate, 60);
  EXPECT_FALSE(root.activeSelf());
  EXPECT_TRUE(manager.events.empty());
}

TEST_F(EditControllerTest, LaunchActivatesThenPreloadsOnceUntilExit) {
  // Runs Start now and drops its log line, so the checks below see only what launch and exit
  // write.
  scene.Update();
  logs.clear();
  controller.EditEngineLaunch();
  EXPECT_TRUE(controller.isLaunch);
  EXPECT_TRUE(root.activeSelf());
  EXPECT_EQ(manager.events, (std::vector<std::string>{"Preload(active)"}));
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"From Tavo :启动EditEngineLaunch"}));

  logs.clear();
  controller.EditEngineLaunch();  // already launched: silent, no second preload
  EXPECT_TRUE(logs.texts().empty());
  EXPECT_EQ(manager.events.size(), 1u);

  controller.EditEngineExit();
  EXPECT_FALSE(controller.isLaunch);
  EXPECT_FALSE(root.activeSelf());
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"From Tavo :关闭EditEngineExit"}));
  EXPECT_EQ(manager.events.size(), 1u);  // exit releases nothing itself

  controller.EditEngineLaunch();  // a relaunch preloads again
  EXPECT_EQ(manager.events, (std::vector<std::string>{"Preload(active)", "Preload(active)"}));
  EXPECT_TRUE(root.activeSelf());
}

TEST_F(EditControllerTest, ExitWithoutLaunchStillDeactivates) {
  root.SetActive(true);
  // Exit does not look at the launch flag: it deactivates the root and logs even when nothing was
  // launched.
  controller.EditEngineExit();
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"From Tavo :关闭EditEngineExit"}));
  EXPECT_FALSE(root.activeSelf());
  EXPECT_FALSE(controller.isLaunch);
  EXPECT_TRUE(manager.events.empty());
}

TEST_F(EditControllerTest, DesktopEditorLaunchesAtStart) {
  EngineEnvironment::isDesktopEditor = true;
  // One update does both steps: Start logs first and then launches, which gives the two log lines
  // in this order.
  scene.Update();
  EXPECT_TRUE(controller.isLaunch);
  EXPECT_EQ(manager.events, (std::vector<std::string>{"Preload(active)"}));
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"From Tavo :启动Start:EditScene",
                                                    "From Tavo :启动EditEngineLaunch"}));
}

TEST_F(EditControllerTest, AnIncompleteSceneLogsAndStaysUnlaunched) {
  root.RemoveComponent(manager);
  controller.EditEngineLaunch();
  // The flag stays false after a failed launch, so another attempt is not mistaken for a repeat
  // and runs in full.
  EXPECT_FALSE(controller.isLaunch);
  EXPECT_TRUE(logs.contains("has no scene message manager"));

  controller.EditEngine = nullptr;
  logs.clear();
  scene.Update();  // Start with no root names none
  // Launch writes its usual line before it finds that there is no root, then the reason. Exit
  // writes its line and has nothing to deactivate.
  controller.EditEngineLaunch();
  controller.EditEngineExit();
  EXPECT_FALSE(controller.isLaunch);
  EXPECT_EQ(logs.texts(),
            (std::vector<std::string>{"From Tavo :启动Start:", "From Tavo :启动EditEngineLaunch",
                                      "EditController: no edit scene root to launch",
                                      "From Tavo :关闭EditEngineExit"}));
}

}  // namespace
}  // namespace VeskEditEngine
