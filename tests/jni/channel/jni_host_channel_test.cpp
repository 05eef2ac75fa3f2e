// The JNI host channel against a JVM started in this process, on the probe class
// tests/jni/probe: how arguments are boxed, how answers of each shape are read, and how
// every way a host call can go wrong ends in HostCallError with nothing left pending.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channel/test_jvm.h"
#include "jni/jni_host_channel.h"
#include "platform/host/host_call_error.h"
#include "support/log_capture.h"

namespace {

using vesk::HostCallError;
using vesk::HostResult;
using vesk::HostValue;
using vesk::jni::JniHostChannel;

// The name calls use for the Java class. It is only a key: the fixture maps it to the probe class
// and the setup test to a class that does not exist.
constexpr const char* kProbe = "Probe";

class JniChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    env = vesk::test::TestJvm();
    if (env == nullptr) {
      GTEST_SKIP() << "no JVM starts in this process";
    }
    // The pair maps the name used in calls to the Java class behind it. Calling through a name
    // that has no pair here throws HostCallError.
    channel = JniHostChannel::Create(env, {{{kProbe, "org.vesk.edit.probe.ChannelProbe"}}, ""});
    ASSERT_NE(channel, nullptr);
  }
  void TearDown() override {
    // gtest runs TearDown even when SetUp skipped, so env can still be null here.
    if (env) {
      EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
    }
  }

  HostResult Call(const char* method, std::vector<HostValue> args = {}) {
    return channel->Call(kProbe, method, args);
  }

  JNIEnv* env = nullptr;
  std::unique_ptr<JniHostChannel> channel;
  vesk::test::LogCapture log;
};

TEST_F(JniChannel, ArgumentsArriveBoxedInOrderAndAnswersOfEachShapeAreRead) {
  // The Java side keeps a text of the last take call, thread name included. The next line compares
  // it there, so a wrong order, value or thread makes lastIs answer false.
  EXPECT_TRUE(Call("take", {int32_t{-7}, 2.5f, true, std::string("π")}).IsNothing());
  EXPECT_EQ(Call("lastIs", {std::string("take(-7, 2.5, true, π) on main")}), HostResult::Bool(true));
  EXPECT_EQ(Call("not", {false}), HostResult::Bool(true));
  EXPECT_EQ(Call("boxedTrue"), HostResult::Bool(true));
  EXPECT_TRUE(Call("boxedNothing").IsNothing()) << "a null box is no answer";
  // Texts cross as UTF-16: the emoji is one surrogate pair, the é one unit.
  EXPECT_EQ(Call("length", {std::string("é😀")}), HostResult::Int(3));
}

TEST_F(JniChannel, AnObjectAnswerKeepsItsPublicInstanceFieldsByName) {
  // Held as a value of its own, because the result that Call returns is gone at the end of this
  // statement while the pointers below are still used.
  const vesk::HostObject answer = Call("answer").AsObject();
  EXPECT_EQ(answer.Int("inherited"), 3);
  EXPECT_EQ(answer.Bool("flag"), true);
  ASSERT_NE(answer.FloatArray("points"), nullptr);
  EXPECT_EQ(*answer.FloatArray("points"), (std::vector<float>{1, 2, 3}));
  ASSERT_NE(answer.Text("text"), nullptr);
  EXPECT_EQ(*answer.Text("text"), "café 😀");
  const vesk::HostObject* inner = answer.Object("inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Float("yaw"), 0.5f);
  EXPECT_EQ(inner->Int("faceID"), 7) << "a boxed field reads as its value";
  // A field that is skipped does not fail the call: Has answers false for it and the rest of the
  // object is still read.
  for (const char* left : {"absent", "ignoredStatic", "unreadLong", "unreadInts"}) {
    EXPECT_FALSE(answer.Has(left)) << left;
  }
}

TEST_F(JniChannel, FailedCallsRaiseAndLeaveNothingPending) {
  struct Case {
    const char* method;
    std::vector<HostValue> args;
    const char* says;
  };
  // Each text is a part of the expected message. A method is looked up with its argument types:
  // take exists with four arguments, so a single int is reported as take(Integer) not being found.
  const std::vector<Case> cases = {
      {"fail", {}, "Probe.fail threw java.lang.IllegalStateException: probe failure"},
      {"noSuchMethod", {}, "no such public method"},
      {"take", {int32_t{1}}, "Probe.take(Integer): no such public method"},
      {"notStatic", {}, "not static"},
      {"unreadable", {}, "primitive"},
      {"cycle", {}, "nest deeper"},
  };
  for (const Case& c : cases) {
    try {
      Call(c.method, c.args);
      // Reached only when the call returns. ADD_FAILURE does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << c.method << " did not fail";
    } catch (const HostCallError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    // Checked after each case, since a pending exception would disturb the next JNI call and
    // TearDown could not tell which method left it.
    EXPECT_FALSE(env->ExceptionCheck()) << c.method;
  }
  EXPECT_TRUE(log.contains("host: Probe.fail threw java.lang.IllegalStateException"));
  EXPECT_THROW(channel->Call("HostEditCallback", "anything", {}), HostCallError)
      << "a class the settings do not name";
  // The channel still works after all of that.
  EXPECT_EQ(Call("not", {true}), HostResult::Bool(false));
}

TEST_F(JniChannel, ANativeThreadIsAttachedForItsCallsAndDetachedWhenItEnds) {
  // An exception that leaves a thread's function ends the process, so the message is carried out
  // in this string and checked after the join.
  std::string failure;
  std::thread native([&] {
    try {
      Call("take", {int32_t{1}, 0.0f, false, std::string("x")});
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  // The join orders the write to failure before the read below. The thread must also be over
  // before threadsNamed can count 0.
  native.join();
  ASSERT_EQ(failure, "");
  // The record lives in the JVM, not in the thread, so the main thread can read what the other one
  // left, including the name it was attached under.
  EXPECT_EQ(Call("lastIs", {std::string("take(1, 0.0, false, x) on vesk engine")}),
            HostResult::Bool(true));
  EXPECT_EQ(Call("threadsNamed", {std::string("vesk engine")}), HostResult::Int(0))
      << "the thread left the JVM when it ended";
}

// Not a JniChannel test, because that fixture's SetUp asserts that a channel was created.
TEST(JniChannelSetup, AMissingClassIsRefusedWithItsName) {
  JNIEnv* env = vesk::test::TestJvm();
  if (env == nullptr) {
    GTEST_SKIP() << "no JVM starts in this process";
  }
  vesk::test::LogCapture log;
  EXPECT_EQ(JniHostChannel::Create(env, {{{kProbe, "org.vesk.edit.probe.Missing"}}, ""}), nullptr);
  EXPECT_TRUE(log.contains("org.vesk.edit.probe.Missing"));
  // A failed JNI class lookup leaves a Java exception pending, so Create has to clear it before
  // returning null.
  EXPECT_FALSE(env->ExceptionCheck());
}

}  // namespace
