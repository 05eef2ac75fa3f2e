/*
 * Covers how a GestureManager arbitrates between recognizers and how the two sides track each
 * other's lifetime. Touches queued on the rig reach the recognizers during a frame, and their
 * StateUpdated callbacks append to logs that the tests compare. Registration order matters, since
 * it sets the order of reports within a frame. Recognizers are owned by the tests, not the
 * manager, so removal, destruction and moving between managers must keep the links on both sides
 * correct.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input_gesture_fixture.h"
#include "platform/input/pan_gesture_recognizer.h"
#include "platform/input/scale_gesture_recognizer.h"

namespace vesk {
namespace {

using test::GestureRig;
using test::Reported;
using S = GestureRecognizerState;
using States = std::vector<S>;

// The edit scene's set: a one-finger pan without threshold, a two-finger pan and a pinch,
// both pans allowed to run with the pinch.
struct CanvasGestures {
  PanGestureRecognizer one{1, 1};
  PanGestureRecognizer two{2, 2};
  ScaleGestureRecognizer pinch;
  std::vector<std::string> log;

  // The callbacks capture this, so the object has to stay at one address for as long as its
  // recognizers can report.
  explicit CanvasGestures(GestureManager& manager) {
    one.thresholdUnits = 0;
    one.AllowSimultaneousExecution(pinch);
    two.AllowSimultaneousExecution(pinch);
    // The order of this list is the registration order, and so the order of the log lines inside a
    // frame: "two" comes before "pinch".
    for (const auto& [r, label] :
         {std::pair<GestureRecognizer*, const char*>{&one, "one"}, {&two, "two"}, {&pinch, "pinch"}}) {
      manager.AddGestureRecognizer(*r);
      r->StateUpdated = [this, name = label](GestureRecognizer& g) {
        log.push_back(std::string(name) + ":" + std::to_string(static_cast<int>(g.state())));
      };
    }
  }
};

TEST(GestureManager, AStrokeThenAPinchAndDragInRegistrationOrder) {
  GestureRig rig;
  CanvasGestures g(rig.manager);
  rig.Frame({GestureRig::Down(1, {400, 900})});
  rig.Frame({GestureRig::Move(1, {410, 900})});
  rig.Frame({GestureRig::Down(2, {600, 900})});
  // Fingers apart and to the right: both the two-finger pan and the pinch begin, then run together.
  rig.Frame({GestureRig::Move(1, {380, 900}), GestureRig::Move(2, {660, 900})});
  rig.Frame({GestureRig::Move(1, {370, 900}), GestureRig::Move(2, {690, 900})});
  rig.Frame({GestureRig::Up(1, {370, 900}), GestureRig::Up(2, {690, 900})});
  // The numbers are state values: 2 began, 4 executing, 8 ended. The second finger exceeds the
  // first pan's maximum of one and ends it. The next moves shift the midpoint from 505 to 520 and
  // widen the distance from 190 to 280, enough for both two-finger recognizers to begin in the
  // same frame.
  EXPECT_EQ(g.log, (std::vector<std::string>{"one:2", "one:4", "one:8", "two:2", "pinch:2", "two:4", "pinch:4",
                                             "two:8", "pinch:8"}));
  for (GestureRecognizer* r : rig.manager.gestureRecognizers()) EXPECT_EQ(r->state(), S::Possible);
}

TEST(GestureManager, GesturesNotAllowedTogetherWaitForEachOther) {
  for (const bool together : {false, true}) {
    GestureRig rig;
    PanGestureRecognizer first(1, 1), second(1, 1);
    first.thresholdUnits = second.thresholdUnits = 0;
    // Permission given on one side is enough: second never names first, yet it runs its full
    // sequence in this round. Without it, second reports a single Failed.
    if (together) first.AllowSimultaneousExecution(second);
    rig.manager.AddGestureRecognizer(first);
    rig.manager.AddGestureRecognizer(second);
    std::vector<Reported> a, b;
    test::Record(first, a);
    test::Record(second, b);
    rig.Frame({GestureRig::Down(1, {0, 0})});
    rig.Frame({GestureRig::Move(1, {5, 0})});
    rig.Frame({GestureRig::Up(1, {5, 0})});
    EXPECT_EQ(test::States(a), (States{S::Began, S::Executing, S::Ended}));
    EXPECT_EQ(test::States(b), together ? (States{S::Began, S::Executing, S::Ended}) : (States{S::Failed}));
  }
}

TEST(GestureManager, DisablingResetsSilentlyAndIgnoresFingersHeldThroughIt) {
  GestureRig rig;
  PanGestureRecognizer pan(1, 1);
  pan.thresholdUnits = 0;
  rig.manager.AddGestureRecognizer(pan);
  std::vector<Reported> seen;
  test::Record(pan, seen);

  rig.Frame({GestureRig::Down(1, {0, 0})});
  // Disabling puts a running pan back to Possible without a callback, so a listener that saw Began
  // gets no Ended for it.
  rig.manager.SetEnabled(false);
  EXPECT_EQ(pan.state(), S::Possible);
  rig.Frame({GestureRig::Move(1, {50, 0})});
  rig.manager.SetEnabled(true);
  // Finger 1 went down before the manager was disabled and is still held, so enabling again must
  // not let it start or resume a drag.
  rig.Frame({GestureRig::Move(1, {80, 0})});
  rig.Frame({GestureRig::Up(1, {80, 0})});
  EXPECT_EQ(test::States(seen), (States{S::Began}));

  seen.clear();
  // A finger that lands after enabling works normally, and its delta starts from its own position:
  // 20 - 10 = 10, with nothing left over from finger 1.
  rig.Frame({GestureRig::Down(2, {10, 10})});
  rig.Frame({GestureRig::Move(2, {20, 10})});
  EXPECT_EQ(test::States(seen), (States{S::Began, S::Executing}));
  EXPECT_EQ(seen[1].delta, (Vector2{10, 0}));
}

TEST(GestureManager, CallbacksMayRemoveOrDestroyRecognizers) {
  GestureRig rig;
  auto first = std::make_unique<PanGestureRecognizer>(1, 1);
  PanGestureRecognizer second(1, 1);
  first->thresholdUnits = second.thresholdUnits = 0;
  first->AllowSimultaneousExecution(second);
  rig.manager.AddGestureRecognizer(*first);
  rig.manager.AddGestureRecognizer(second);
  int secondEvents = 0;
  second.StateUpdated = [&](GestureRecognizer&) { ++secondEvents; };
  // The first one's began event removes the second and destroys the first itself.
  first->StateUpdated = [&](GestureRecognizer&) {
    // The manager is in the middle of its pass over the recognizers here. Second was due next, and
    // secondEvents staying 0 proves that a removed recognizer is skipped in the same frame.
    rig.manager.RemoveGestureRecognizer(second);
    // Destroys the recognizer whose callback is executing, so it comes last and nothing afterwards
    // touches the captures.
    first.reset();
  };
  rig.Frame({GestureRig::Down(1, {0, 0})});
  rig.Frame({GestureRig::Move(1, {5, 0})});
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(secondEvents, 0);
  EXPECT_TRUE(rig.manager.gestureRecognizers().empty());
  EXPECT_EQ(second.manager(), nullptr);
}

TEST(GestureManager, RecognizersAndManagersMayDieInEitherOrder) {
  PanGestureRecognizer outliving(1, 1);
  {
    GestureManager manager;
    auto shortLived = std::make_unique<PanGestureRecognizer>(1, 1);
    // Ties the two recognizers together, so destroying one also has to leave the other's
    // permissions usable.
    shortLived->AllowSimultaneousExecution(outliving);
    manager.AddGestureRecognizer(*shortLived);
    manager.AddGestureRecognizer(outliving);
    shortLived.reset();
    EXPECT_EQ(manager.gestureRecognizers().size(), 1u);
    EXPECT_EQ(outliving.manager(), &manager);
  }
  // The manager died first, so it must have cleared the recognizer's pointer back to it.
  EXPECT_EQ(outliving.manager(), nullptr);

  // Adding to a second manager moves it.
  GestureManager a, b;
  // A recognizer belongs to one manager at a time: the first add to b takes it out of a, and the
  // repeated add leaves one entry, not two.
  a.AddGestureRecognizer(outliving);
  b.AddGestureRecognizer(outliving);
  b.AddGestureRecognizer(outliving);
  EXPECT_TRUE(a.gestureRecognizers().empty());
  EXPECT_EQ(b.gestureRecognizers().size(), 1u);
}

TEST(GestureManager, TheRuntimesManagerIsCurrentDuringItsFrames) {
  GestureRig rig;
  EXPECT_EQ(GestureManager::Current(), nullptr);
  GestureManager* seen = nullptr;
  // The hook runs inside RunFrame, where the rig's manager is current; outside a frame Current()
  // is null, as checked above.
  rig.runtime.SetRenderHook([&] { seen = GestureManager::Current(); });
  rig.Frame();
  EXPECT_EQ(seen, &rig.manager);
}

}  // namespace
}  // namespace vesk
