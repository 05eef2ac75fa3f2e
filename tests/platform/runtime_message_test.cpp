/*
 * Follows a host message from PostMessage to its handler. Posting queues an object name, a method
 * name and an optional argument from whichever thread calls it; RunFrame later looks the names up
 * in the router and runs the handler on its own thread. Handlers write to locals of the test,
 * which are compared after the frame, and LogCapture collects the lines for messages that are
 * refused, ignored or fail.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

TEST(RuntimeMessage, MessagesFromOtherThreadsRunInTheNextFrameInTheOrderPosted) {
  Runtime runtime;
  std::vector<std::string> received;
  std::vector<uint64_t> frames;
  runtime.router().Add("Controller", "Put", [&](std::string_view argument) {
    received.emplace_back(argument);
    // Recorded inside the handler, so the last check can show that all 1000 messages ran in frame
    // 1 instead of being spread over several frames.
    frames.push_back(Time::frameCount());
  });
  const std::thread::id mainThread = std::this_thread::get_id();
  runtime.router().AddNoArgument("Controller", "Where", [&] {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
  });
  constexpr int kPerThread = 500;
  auto post = [&](const char* prefix) {
    for (int i = 0; i < kPerThread; ++i) {
      runtime.PostMessage("Controller", "Put", prefix + std::to_string(i));
    }
    runtime.PostMessage("Controller", "Where", std::nullopt);
  };
  std::thread first(post, "a");
  std::thread second(post, "b");
  first.join();
  second.join();
  // Both posting threads have ended here, so a handler run directly by PostMessage would already
  // have left its argument in the list.
  EXPECT_TRUE(received.empty());
  runtime.RunFrame(0);
  ASSERT_EQ(received.size(), 2u * kPerThread);
  // Each thread's messages keep their order, whatever the interleaving.
  int nextA = 0, nextB = 0;
  for (const std::string& r : received) {
    // Picks the counter belonging to the sender. The sequence a0, b0, a1 passes with nextA going
    // 0, 1 and nextB at 0; a lost, repeated or swapped message breaks the match from there on.
    int& next = r[0] == 'a' ? nextA : nextB;
    EXPECT_EQ(r.substr(1), std::to_string(next++));
  }
  EXPECT_EQ(frames, std::vector<uint64_t>(received.size(), 1u));
}

TEST(RuntimeMessage, UnknownObjectsAndMethodsLogOneLineAndNothingElse) {
  struct Case {
    const char* object;
    const char* method;
    const char* line;
  };
  // The object is looked up before the method, so the row with two empty names expects the
  // complaint about the object.
  const std::vector<Case> cases = {
      {"Nobody", "Put", "Host message \"Nobody.Put\" ignored: no object named \"Nobody\""},
      {"Controller", "Pot",
       "Host message \"Controller.Pot\" ignored: object \"Controller\" has no method \"Pot\""},
      {"", "", "no object named \"\""},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    Runtime runtime;
    int calls = 0;
    runtime.router().Add("Controller", "Put", [&](std::string_view) { ++calls; });
    runtime.PostMessage(c.object, c.method, "x");
    runtime.RunFrame(0);
    EXPECT_EQ(calls, 0);
    // An assertion that ends the test, because the next line reads the first log entry.
    ASSERT_EQ(log.texts().size(), 1u) << c.object << "." << c.method;
    EXPECT_NE(log.texts()[0].find(c.line), std::string::npos) << log.texts()[0];
  }
}

TEST(RuntimeMessage, TheArgumentMustMatchWhatTheMethodTakes) {
  struct Case {
    bool takesArgument;
    std::optional<std::string> argument;
    bool runs;
  };
  const std::vector<Case> cases = {
      {true, "0.5", true},
      {true, "", true},  // the empty text is an argument
      {true, std::nullopt, false},
      {false, std::nullopt, true},
      {false, "", true},  // what hosts send for "nothing"
      {false, "1", false},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    Runtime runtime;
    std::vector<std::string> calls;
    if (c.takesArgument) {
      runtime.router().Add("C", "M", [&](std::string_view a) { calls.emplace_back(a); });
    } else {
      runtime.router().AddNoArgument("C", "M", [&] { calls.emplace_back("(none)"); });
    }
    runtime.PostMessage("C", "M", c.argument);
    runtime.RunFrame(0);
    const std::string label = std::string(c.takesArgument ? "takes" : "takes none") + " / " +
                              (c.argument ? "\"" + *c.argument + "\"" : "no argument");
    EXPECT_EQ(calls.size(), c.runs ? 1u : 0u) << label;
    if (c.runs && c.takesArgument) {
      EXPECT_EQ(calls[0], *c.argument) << label;
    }
    // Running and logging exclude each other: an accepted message leaves no line, a mismatched one
    // leaves a single "ignored" line and no call.
    EXPECT_EQ(log.texts().size(), c.runs ? 0u : 1u) << label;
    EXPECT_EQ(log.count("\"C.M\" ignored"), c.runs ? 0u : 1u) << label;
  }
}

TEST(RuntimeMessage, AFailingHandlerIsLoggedWithItsNameAndTheNextMessageRuns) {
  test::LogCapture log;
  Runtime runtime;
  std::vector<std::string> ran;
  runtime.router().Add("Controller", "SetStrength", [&](std::string_view a) {
    // Stored before the throw, so "bad" in the list proves that the failing call was entered.
    ran.emplace_back(a);
    if (a == "bad") throw std::invalid_argument("not a number: bad");
  });
  // An int carries no what() text, which is why the log falls back to "unknown exception".
  runtime.router().AddNoArgument("Controller", "Odd", [] { throw 42; });
  runtime.PostMessage("Controller", "SetStrength", "bad");
  runtime.PostMessage("Controller", "Odd", std::nullopt);
  // Queued behind both failures; its value in the list shows that an exception does not end the
  // pass.
  runtime.PostMessage("Controller", "SetStrength", "0.6");
  runtime.RunFrame(0);
  EXPECT_EQ(ran, (std::vector<std::string>{"bad", "0.6"}));
  EXPECT_EQ(log.count("Host message \"Controller.SetStrength\" failed: not a number: bad"), 1u);
  EXPECT_EQ(log.count("Host message \"Controller.Odd\" failed: unknown exception"), 1u);
}

TEST(RuntimeMessage, AHandlerMayRemoveItselfWhileRunning) {
  Runtime runtime;
  int calls = 0;
  runtime.router().AddNoArgument("C", "Once", [&] {
    ++calls;
    // Drops the registration of the very handler that is executing, so the call has to survive
    // losing its entry in the router.
    runtime.router().RemoveObject("C");
  });
  runtime.PostMessage("C", "Once", std::nullopt);
  // Already queued when the first call removes "C". Names are resolved at dispatch, so this one
  // finds no object and is logged.
  runtime.PostMessage("C", "Once", std::nullopt);
  test::LogCapture log;
  runtime.RunFrame(0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(log.count("no object named \"C\""), 1u);
}

TEST(RuntimeMessage, AnOversizedArgumentIsRefusedAtPosting) {
  test::LogCapture log;
  Runtime runtime;
  // One byte over the limit: PostMessage returns false and the queue stays empty, without waiting
  // for a frame.
  EXPECT_FALSE(runtime.PostMessage("C", "M", std::string(MessageQueue::kMaxArgumentBytes + 1, 'x')));
  EXPECT_EQ(runtime.messages().size(), 0u);
  EXPECT_EQ(log.count("\"C.M\" refused"), 1u);
  // Accepted although no "C" is registered, since posting checks the size and leaves the names to
  // dispatch.
  EXPECT_TRUE(runtime.PostMessage("C", "M", std::string(1024, 'x')));
}

}  // namespace
}  // namespace vesk
