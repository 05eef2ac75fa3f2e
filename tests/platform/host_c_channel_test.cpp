/*
 * Runs CHostChannel against a fake host written with plain C callbacks. A call turns its HostValue
 * arguments into tagged C values and reaches FakeHost::Call, which records them and lets the
 * test's answer function fill the vesk_host_result. The returned status and the filled result then
 * become a HostResult, or a HostCallError if the host failed or built its answer wrongly. Render
 * events take a separate path that returns nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/c_host_channel.h"
#include "support/log_capture.h"
#include "vesk/vesk_host.h"

namespace vesk {
namespace {

using namespace std::string_literals;

// What the C host saw of one call, copied out of the callback.
struct SeenCall {
  std::string className;
  std::string methodName;
  std::vector<std::string> args;  // "i:7", "f:1.5", "b:1", "t:text"
};

// The host side: plain C callbacks over user data, as an embedding app writes them.
struct FakeHost {
  std::vector<SeenCall> calls;
  std::vector<int32_t> events;
  // Replaced by tests that need an answer. The default reports success without filling anything,
  // which the caller sees as an empty HostResult.
  std::function<int(vesk_host_result*)> answer = [](vesk_host_result*) { return VESK_HOST_OK; };

  // Static, because a C function pointer carries no object; the user pointer brings the FakeHost
  // back.
  static int Call(void* user, const char* cls, const char* method, const vesk_host_value* args,
                  size_t count, vesk_host_result* result) {
    auto* self = static_cast<FakeHost*>(user);
    SeenCall seen{cls, method, {}};
    for (size_t i = 0; i < count; ++i) {
      const vesk_host_value& v = args[i];
      // The tag says which member of the union is valid, so no other may be read.
      switch (v.type) {
        case VESK_HOST_INT: seen.args.push_back("i:" + std::to_string(v.as.i)); break;
        // std::to_string prints six decimals, so 1.5 is recorded as "f:1.500000".
        case VESK_HOST_FLOAT: seen.args.push_back("f:" + std::to_string(v.as.f)); break;
        case VESK_HOST_BOOL: seen.args.push_back("b:" + std::to_string(v.as.b)); break;
        case VESK_HOST_TEXT: seen.args.push_back("t:"s + v.as.text); break;
        default: seen.args.push_back("?"); break;
      }
    }
    // Recorded before the answer runs, so calls that then fail are kept as well.
    self->calls.push_back(std::move(seen));
    return self->answer(result);
  }
  static void Event(void* user, int32_t id) { static_cast<FakeHost*>(user)->events.push_back(id); }

  // The channel struct holds a bare pointer to this object, so the FakeHost must outlive the
  // channel and stay where it is. The tests declare it first, which destroys it last.
  vesk_host_channel channel() { return vesk_host_channel{this, &Call, &Event}; }
};

TEST(CHostChannel, ArgumentsReachTheHostWithTheirTags) {
  FakeHost fake;
  CHostChannel channel(fake.channel());
  channel.Call("HostEditCallback", "onHistorySavedSuccess", std::vector<HostValue>{"/a/b.png"s, true});
  // Covers the values that are easily lost: a negative number, false and an empty text, which
  // still has to arrive as an argument of its own.
  channel.Call("HostEditCallback", "m", std::vector<HostValue>{-3, 1.5f, false, ""s});
  channel.Call("HostEditCallback", "reportMagnifierRenderer", {});

  ASSERT_EQ(fake.calls.size(), 3u);
  EXPECT_EQ(fake.calls[0].className, "HostEditCallback");
  EXPECT_EQ(fake.calls[0].methodName, "onHistorySavedSuccess");
  EXPECT_EQ(fake.calls[0].args, (std::vector<std::string>{"t:/a/b.png", "b:1"}));
  EXPECT_EQ(fake.calls[1].args, (std::vector<std::string>{"i:-3", "f:1.500000", "b:0", "t:"}));
  EXPECT_TRUE(fake.calls[2].args.empty());
}

// Builds a nested answer through the C functions and compares it with the same object built in
// C++.
TEST(CHostChannel, ObjectAnswerWithNestedObjectsAndFloatArrayRoundTrips) {
  FakeHost fake;
  const float points[] = {0.1f, 0.2f, 0.3f, 0.4f};
  fake.answer = [&](vesk_host_result* r) {
    // Opens the top-level object. The setters have no parent argument: they write into the
    // innermost object still open, so the order of begin and end decides where a field goes.
    vesk_host_result_object(r);
    vesk_host_result_set_floats(r, "pointsPtr", points, 4);
    vesk_host_result_begin_object(r, "face1");
    vesk_host_result_set_float(r, "yaw", 0.5f);
    vesk_host_result_set_float(r, "pitch", -0.25f);
    vesk_host_result_set_float(r, "roll", 0.125f);
    vesk_host_result_set_int(r, "faceID", 42);
    vesk_host_result_begin_object(r, "deeper");
    vesk_host_result_set_bool(r, "flag", 1);
    // The first end closes "deeper" and the second "face1", so faceCount and label land in the
    // top-level object.
    vesk_host_result_end_object(r);
    vesk_host_result_end_object(r);
    vesk_host_result_set_int(r, "faceCount", 1);
    vesk_host_result_set_text(r, "label", "front");
    vesk_host_result_set_int(r, "faceCount", 2);  // replaces
    return VESK_HOST_OK;
  };
  CHostChannel channel(fake.channel());
  const HostResult result = channel.Call("HostEditCallback", "editUpdateFaceData", std::vector<HostValue>{5, 64, 32});

  HostObject face1;
  face1.SetFloat("yaw", 0.5f).SetFloat("pitch", -0.25f).SetFloat("roll", 0.125f).SetInt("faceID", 42);
  face1.SetObject("deeper", HostObject().SetBool("flag", true));
  HostObject expected;
  expected.SetFloatArray("pointsPtr", {0.1f, 0.2f, 0.3f, 0.4f}).SetObject("face1", face1);
  // faceCount is expected once, as 2: setting a name again overwrites the 1 and adds no second
  // field.
  expected.SetInt("faceCount", 2).SetText("label", "front");
  EXPECT_EQ(result, HostResult::Object(expected));
}

// Pairs each simple answer with its C++ result. A host that fills nothing still succeeds, C has no
// strict bool, so 7 counts as true, and an object without fields is still an object.
TEST(CHostChannel, ScalarAnswers) {
  const struct {
    std::function<void(vesk_host_result*)> fill;
    HostResult expected;
  } cases[] = {
      {[](vesk_host_result*) {}, HostResult()},
      {[](vesk_host_result* r) { vesk_host_result_bool(r, 7); }, HostResult::Bool(true)},
      {[](vesk_host_result* r) { vesk_host_result_bool(r, 0); }, HostResult::Bool(false)},
      {[](vesk_host_result* r) { vesk_host_result_int(r, -9); }, HostResult::Int(-9)},
      {[](vesk_host_result* r) { vesk_host_result_object(r); }, HostResult::Object({})},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FakeHost fake;
    fake.answer = [&](vesk_host_result* r) { cases[i].fill(r); return VESK_HOST_OK; };
    CHostChannel channel(fake.channel());
    EXPECT_EQ(channel.Call("C", "m", {}), cases[i].expected) << "case " << i;
  }
}

// The message of the failure raised by a call whose host side does `fill`, or "".
std::string FailureOf(std::function<int(vesk_host_result*)> fill) {
  FakeHost fake;
  fake.answer = std::move(fill);
  CHostChannel channel(fake.channel());
  // Catches only HostCallError, so another kind of exception fails the test instead of passing for
  // a host failure.
  try {
    channel.Call("HostEditCallback", "m", {});
  } catch (const HostCallError& e) {
    return e.what();
  }
  // Reached when the call did not throw. No expected message is empty, so an unexpected success
  // fails the comparison.
  return "";
}

// The text names class and method, then the reason: a known status has its own wording, a failure
// adds the host's error text, and an unknown status is quoted by number.
TEST(CHostChannel, HostFailuresRaiseInTheCaller) {
  EXPECT_EQ(FailureOf([](vesk_host_result*) { return VESK_HOST_NO_SUCH_METHOD; }),
            "HostEditCallback.m: no such host method");
  EXPECT_EQ(FailureOf([](vesk_host_result* r) {
              vesk_host_result_error(r, "disk full");
              vesk_host_result_int(r, 3);  // an answer does not rescue a failure
              return VESK_HOST_FAILED;
            }),
            "HostEditCallback.m: the host method failed: disk full");
  EXPECT_EQ(FailureOf([](vesk_host_result*) { return -1; }), "HostEditCallback.m: host status -1");
}

// These hosts all return VESK_HOST_OK, yet the call must fail: a badly built answer outweighs the
// status. The C functions cannot throw through the host's code, so the first mistake is kept in
// the result and raised after the callback returns.
TEST(CHostChannel, MisusedAnswerBuilderFailsTheCallNamingTheFirstMistake) {
  const struct {
    std::function<void(vesk_host_result*)> misuse;
    const char* mistake;
  } cases[] = {
      {[](vesk_host_result* r) { vesk_host_result_set_int(r, "faceCount", 1); },
       "vesk_host_result_set_int(\"faceCount\") without an open object"},
      {[](vesk_host_result* r) { vesk_host_result_object(r); vesk_host_result_end_object(r); },
       "vesk_host_result_end_object without a matching begin"},
      {[](vesk_host_result* r) { vesk_host_result_object(r); vesk_host_result_begin_object(r, "face1"); },
       "object \"face1\" was never ended"},
      {[](vesk_host_result* r) { vesk_host_result_object(r); vesk_host_result_set_float(r, nullptr, 1); },
       "vesk_host_result_set_float with a NULL name"},
      {[](vesk_host_result* r) { vesk_host_result_object(r); vesk_host_result_set_text(r, "t", nullptr); },
       "vesk_host_result_set_text(\"t\") with NULL text"},
      {[](vesk_host_result* r) { vesk_host_result_object(r); vesk_host_result_set_floats(r, "p", nullptr, 3); },
       "vesk_host_result_set_floats(\"p\") with NULL values"},
      {[](vesk_host_result* r) {
         // There is one float behind the pointer but the count is one above the limit, 16777216 +
         // 1. The count has to be refused before any value is read, or the copy would run far past
         // the variable.
         float one = 1;
         vesk_host_result_object(r);
         vesk_host_result_set_floats(r, "p", &one, VESK_HOST_MAX_FLOATS + 1);
       },
       "vesk_host_result_set_floats(\"p\") with 16777217 floats"},
      {[](vesk_host_result* r) { vesk_host_result_object(r); vesk_host_result_bool(r, 1); },
       "vesk_host_result_bool after the answer became an object"},
      {[](vesk_host_result* r) { vesk_host_result_object(r); vesk_host_result_object(r); },
       "vesk_host_result_object called twice"},
      // Only the first mistake is named.
      {[](vesk_host_result* r) { vesk_host_result_end_object(r); vesk_host_result_set_int(r, "x", 1); },
       "vesk_host_result_end_object without a matching begin"},
  };
  for (const auto& c : cases) {
    // The lambda around the misuse returns success, so the failure can only come from the answer
    // itself.
    EXPECT_EQ(FailureOf([&](vesk_host_result* r) { c.misuse(r); return VESK_HOST_OK; }),
              "HostEditCallback.m: malformed answer: "s + c.mistake);
  }
  // A NULL handle is ignored rather than dereferenced.
  vesk_host_result_object(nullptr);
  vesk_host_result_set_int(nullptr, "x", 1);
}

TEST(CHostChannel, RenderEventsReachTheHostInOrder) {
  FakeHost fake;
  CHostChannel channel(fake.channel());
  channel.RenderEvent(10001);
  channel.RenderEvent(10005);
  EXPECT_EQ(fake.events, (std::vector<int32_t>{10001, 10005}));
}

// A missing call callback throws, since the caller waits for an answer. A missing event callback
// has no caller to tell, so it logs once and drops the events.
TEST(CHostChannel, MissingCallbacks) {
  test::LogCapture logs;
  CHostChannel channel(vesk_host_channel{nullptr, nullptr, nullptr});
  EXPECT_THROW(channel.Call("HostEditCallback", "m", {}), HostCallError);
  channel.RenderEvent(10001);
  channel.RenderEvent(10002);
  EXPECT_EQ(logs.count("render event 10001 and later ones are dropped"), 1u);
  // One line in total: neither the second event nor the failed call adds another.
  EXPECT_EQ(logs.lines().size(), 1u);
}

}  // namespace
}  // namespace vesk
