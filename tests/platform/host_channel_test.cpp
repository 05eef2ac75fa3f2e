/*
 * Exercises the values that cross between engine and host, and the two ways a call reaches a
 * channel. A test scripts a RecordingHostChannel, calls it directly or through HostContext, then
 * compares the returned HostResult and the log with what it expects. HostObject and HostResult
 * keep their types strictly, so a read as the wrong type raises HostCallError instead of
 * converting. HostContext holds its channel and its graphics reset hook as static state, so the
 * test that installs them also takes them away again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"

namespace vesk {
namespace {

using namespace std::string_literals;
using Entry = RecordingHostChannel::Entry;

HostObject Face(float yaw, int32_t id) {
  HostObject face;
  face.SetFloat("yaw", yaw).SetInt("faceID", id);
  return face;
}

TEST(HostObject, AbsentFieldsAreNotZeroAndNestedObjectsReadByName) {
  HostObject answer;
  // A stored 0 has to stay distinct from a missing field. Numbers therefore come back as optionals
  // (0 against nullopt), while arrays and nested objects come back as pointers that are null when
  // absent.
  answer.SetInt("faceCount", 0).SetFloatArray("pointsPtr", {0.25f, 0.5f}).SetObject("face1", Face(0.1f, 7));

  EXPECT_EQ(answer.Int("faceCount"), 0);
  EXPECT_EQ(answer.Int("faceCounts"), std::nullopt);
  ASSERT_NE(answer.FloatArray("pointsPtr"), nullptr);
  EXPECT_EQ(*answer.FloatArray("pointsPtr"), (std::vector<float>{0.25f, 0.5f}));
  EXPECT_EQ(answer.Object("face2"), nullptr);
  const HostObject* face1 = answer.Object("face1");
  ASSERT_NE(face1, nullptr);
  EXPECT_EQ(face1->Float("yaw"), 0.1f);
  EXPECT_EQ(face1->Int("faceID"), 7);
  EXPECT_EQ(face1->Float("roll"), std::nullopt);
}

TEST(HostObject, ReadingAFieldAsAnotherTypeRaises) {
  HostObject answer;
  // The setter fixes the type, not the literal: SetFloat with 1 stores a float, so Int("yaw")
  // raises although the value is whole.
  answer.SetInt("faceCount", 1).SetFloat("yaw", 1).SetObject("face1", {}).SetText("name", "x");
  EXPECT_THROW(answer.Float("faceCount"), HostCallError);
  EXPECT_THROW(answer.Int("yaw"), HostCallError);
  EXPECT_THROW(answer.FloatArray("face1"), HostCallError);
  EXPECT_THROW(answer.Object("name"), HostCallError);
  EXPECT_THROW(answer.Bool("name"), HostCallError);
}

TEST(HostObject, EqualityLooksInsideNestedObjects) {
  HostObject a, b, c;
  a.SetObject("face1", Face(1, 2));
  b.SetObject("face1", Face(1, 2));
  c.SetObject("face1", Face(1, 3));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  HostObject d = a;  // copies share the nested object, which is immutable
  // Setting the name again swaps the entry in d alone. Writing into the shared object instead
  // would change a as well and break its equality with b.
  d.SetObject("face1", Face(5, 5));
  EXPECT_EQ(a, b);
}

TEST(HostResult, AskingForTheWrongKindRaisesNamingTheMethod) {
  EXPECT_TRUE(HostResult().IsNothing());
  EXPECT_TRUE(HostResult::Bool(true).AsBool());
  EXPECT_EQ(HostResult::Int(-4).AsInt(), -4);
  try {
    // The label passed in becomes the start of the message, which is how a failed read can be
    // traced to its host method.
    HostResult().AsObject("HostEditCallback.editUpdateFaceData");
    FAIL() << "no exception";
  } catch (const HostCallError& e) {
    EXPECT_STREQ(e.what(), "HostEditCallback.editUpdateFaceData returned nothing, expected an object");
  }
  EXPECT_THROW(HostResult::Int(1).AsBool(), HostCallError);
  EXPECT_THROW(HostResult::Bool(true).AsInt(), HostCallError);
}

TEST(RecordingHostChannel, LogsCallsAndEventsInOrderWithTheirTypes) {
  RecordingHostChannel host;
  const std::vector<HostValue> args{7, 1.5f, true, "p"s};
  host.Call("A", "m", args);
  host.RenderEvent(10001);
  host.Call("B", "n", {});

  EXPECT_EQ(host.log(), (std::vector<Entry>{Entry::Call("A", "m", args), Entry::Event(10001),
                                            Entry::Call("B", "n")}));
  EXPECT_EQ(ToText(host.log()[0]), "A.m(7, 1.5f, true, \"p\")");
  EXPECT_EQ(ToText(host.log()[1]), "render event 10001");
  // Same texts, other types: the log tells them apart.
  EXPECT_NE(host.log()[0], Entry::Call("A", "m", {7, 1.5f, 1, "p"s}));
}

TEST(RecordingHostChannel, AnswersFromItsScriptAndRecordsFailingCalls) {
  RecordingHostChannel host;
  // Scripts are keyed by the method name alone; the class name "X" used in the calls below plays
  // no part in the lookup.
  host.SetAnswer("ChangeFilter", HostResult::Bool(true));
  host.SetFailure("GetSubsticker", "host exploded");

  EXPECT_EQ(host.Call("X", "ChangeFilter", {}), HostResult::Bool(true));
  EXPECT_TRUE(host.Call("X", "unscripted", {}).IsNothing());
  try {
    host.Call("X", "GetSubsticker", {});
    FAIL() << "no exception";
  } catch (const HostCallError& e) {
    EXPECT_STREQ(e.what(), "X.GetSubsticker: host exploded");
  }
  // Answered, unscripted and throwing calls are all logged, hence three entries.
  EXPECT_EQ(host.log().size(), 3u);

  host.SetAnswer("GetSubsticker", HostResult::Int(3));  // replaces the failure
  EXPECT_EQ(host.Call("X", "GetSubsticker", {}), HostResult::Int(3));
}

TEST(HostContext, CallsGoThroughTheCurrentChannelAndResetGraphicsStateAfterward) {
  std::vector<size_t> resetsAt;  // log length when each reset ran
  RecordingHostChannel host;
  HostContext::SetGraphicsStateReset([&] { resetsAt.push_back(host.log().size()); });

  // This call throws before the reset hook runs: resetsAt holds just the two later calls at the
  // end.
  EXPECT_THROW(HostContext::Call("C", "m", {}), HostCallError);  // no channel yet
  {
    ScopedHostChannel scoped(&host);
    HostContext::Call("C", "m", {1});
    host.SetFailure("bad", "no");
    // The log already has two entries when the reset runs, so the failing call reached the channel
    // first and the reset followed despite the exception.
    EXPECT_THROW(HostContext::Call("C", "bad", {}), HostCallError);
  }
  EXPECT_EQ(HostContext::Channel(), nullptr);
  EXPECT_EQ(host.log(), (std::vector<Entry>{Entry::Call("C", "m", {1}), Entry::Call("C", "bad")}));
  // After the good call and after the failing one too.
  EXPECT_EQ(resetsAt, (std::vector<size_t>{1, 2}));
  // The hook captures locals by reference and is held statically, so it must be cleared before
  // they go out of scope.
  HostContext::SetGraphicsStateReset({});
}

}  // namespace
}  // namespace vesk
