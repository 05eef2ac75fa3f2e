/*
 * Checks what the edit operations put on the host channel: which method is called, with which
 * arguments, and whether a numbered render event goes before or after it. A recording channel is
 * current for the life of a test, so the operations find it without being handed it, and its log
 * is then compared entry by entry, order included. The face query also reads an answer, so canned
 * answers and failures are set on the channel before the call. The desktop editor flag and the
 * graphics state reset hook are shared by the whole process and have to be put back by the test
 * that changes them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/call_edit_native_api_android.h"
#include "host_bridge/engine_environment.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"

namespace VeskEditEngine {
namespace {

using namespace std::string_literals;
using vesk::HostCallError;
using vesk::HostObject;
using vesk::HostResult;
using vesk::HostValue;
using Entry = vesk::RecordingHostChannel::Entry;
using API = CallEditNativeAPI;

// Builds the log entry expected for one edit call. The host class name is the same for all of
// them, so a case gives only the method and its typed arguments.
Entry Edit(std::string method, std::vector<HostValue> args = {}) {
  return Entry::Call("HostEditCallback", std::move(method), std::move(args));
}

class CallEditNativeAPITest : public testing::Test {
 protected:
  // The flag is static: left set by one test, it would silence operations in the tests that run
  // after it.
  void TearDown() override { EngineEnvironment::isDesktopEditor = false; }
  vesk::RecordingHostChannel host;
  // Declared after host, so it is destroyed first, while the channel it points to still exists.
  vesk::ScopedHostChannel current{&host};
};

TEST_F(CallEditNativeAPITest, EveryOperationSendsItsMethodArgumentsAndEvents) {
  // The expected entries are in sending order, so an event before its call and an event after it
  // are different cases. An empty list means the operation sends nothing at all.
  const struct {
    const char* name;
    std::function<void()> call;
    std::vector<Entry> sent;
    // True for operations that send nothing while the desktop editor flag is set; the others send
    // the same entries either way.
    bool silentInEditor;
  } cases[] = {
      {"OnHistorySavedSuccess", [] { API::OnHistorySavedSuccess("/c/StepFile_1", true); },
       {Edit("onHistorySavedSuccess", {"/c/StepFile_1"s, true})}, true},
      {"ReportMagnifierRenderer", [] { API::ReportMagnifierRenderer(); },
       {Edit("reportMagnifierRenderer")}, false},
      {"ReportFinalRenderedTexture", [] { API::ReportFinalRenderedTexture(3, 4, 5); }, {}, false},
      {"ReportMagnifierTexture", [] { API::ReportMagnifierTexture(11, 256, 128); },
       {Edit("reportMagnifierTexture", {11, 256, 128}), Entry::Event(10002)}, false},
      {"TavoEditComponentPrepared", [] { API::TavoEditComponentPrepared(5); },
       {Entry::Event(10001), Edit("tavoEditComponentPrepared")}, false},
      {"TavoEditMainPrepared", [] { API::TavoEditMainPrepared(); }, {}, false},
      {"ReportInitRendererComplete", [] { API::ReportInitRendererComplete(); },
       {Edit("reportInitRendererComplete")}, false},
      {"EditUpdateFaceData", [] { API::EditUpdateFaceData(9, 540, 960); },
       {Edit("editUpdateFaceData", {9, 540, 960})}, false},
      {"OnCanvasTransformChanged",
       [] { API::OnCanvasTransformChanged(1080, 1920, 1000, 1500, 800, 1200, -3.5f, 4.25f, 0.8f); },
       {Edit("onCanvasTransformChanged",
             {1080.f, 1920.f, 1000.f, 1500.f, 800.f, 1200.f, -3.5f, 4.25f, 0.8f})},
       false},
      {"ReportEditMainStepManagerState",
       [] { API::ReportEditMainStepManagerState(true, true, 2, 0, 640, 480); }, {}, false},
      {"ReportEditMainStepManagerDetail", [] { API::ReportEditMainStepManagerDetail("1|2"); }, {},
       false},
      {"ReportEditCompStepManagerState", [] { API::ReportEditCompStepManagerState(true, false); },
       {Edit("reportTavoStepManagerState", {true, false})}, true},
      {"OnEditCurrentTextureUpdate", [] { API::OnEditCurrentTextureUpdate(21, 3000, 4000); },
       {Edit("onEditCurrentTextureUpdate", {21, 3000, 4000}), Entry::Event(10005)}, true},
      {"OnEditImagedSavedSuccess", [] { API::OnEditImagedSavedSuccess("/out/final.png", false); },
       {Edit("onEditImagedSavedSuccess", {"/out/final.png"s, false})}, true},
      {"NativeSaveTextureDataToFile",
       [] {
         bool calledBack = false;
         // The save returns false and leaves its callback uncalled, so a caller must act on the
         // return value and not wait for the callback.
         EXPECT_FALSE(API::NativeSaveTextureDataToFile(1, 2, 3, "/x", [&](bool) { calledBack = true; }));
         EXPECT_FALSE(calledBack);
       },
       {}, false},
  };
  // An answer that is no object makes EditUpdateFaceData throw, which would end the loop early. An
  // empty object is enough, since absent fields read as zero.
  host.SetAnswer("editUpdateFaceData", HostResult::Object({}));
  for (const auto& c : cases) {
    for (bool editor : {false, true}) {
      EngineEnvironment::isDesktopEditor = editor;
      host.ClearLog();
      c.call();
      // OnEditCurrentTextureUpdate, for example, expects a call and event 10005 outside the editor
      // and an empty log inside it: the event is dropped together with the call.
      const auto expected = editor && c.silentInEditor ? std::vector<Entry>{} : c.sent;
      EXPECT_EQ(host.log(), expected) << c.name << (editor ? " in the desktop editor" : "");
    }
  }
}

// Gives a face with all four fields in the kinds the reader demands: floats for the pose, an int
// for the id.
HostObject FaceObject(float yaw, float pitch, float roll, int32_t id) {
  HostObject face;
  face.SetFloat("yaw", yaw).SetFloat("pitch", pitch).SetFloat("roll", roll).SetInt("faceID", id);
  return face;
}

TEST_F(CallEditNativeAPITest, FaceAnswerFillsThreeFacesLeavingTheRestZero) {
  std::vector<float> points(424);
  // Each value differs from the others, so a shifted, shortened or repeated copy of the array
  // would not compare equal.
  for (size_t i = 0; i < points.size(); ++i) points[i] = float(i) / 424.f;
  HostObject answer;
  answer.SetFloatArray("pointsPtr", points).SetInt("faceCount", 2);
  answer.SetObject("face1", FaceObject(0.1f, 0.2f, 0.3f, 7));
  answer.SetObject("face3", FaceObject(-1, -2, -3, 9));
  host.SetAnswer("editUpdateFaceData", HostResult::Object(answer));

  const NativeFacesData data = API::EditUpdateFaceData(5, 100, 200);

  NativeFacesData expected;
  expected.face1 = {0.1f, 0.2f, 0.3f, 7};
  expected.face3 = {-1, -2, -3, 9};  // face2 absent: all zero
  expected.points = points;
  expected.faceCount = 2;
  EXPECT_EQ(data, expected);
}

// A field that is absent is no error, at the top level or inside a face: it keeps its zero or
// empty default.
TEST_F(CallEditNativeAPITest, SparseFaceAnswersReadAsZero) {
  HostObject partialFace;
  partialFace.SetInt("faceID", 4);  // no pose fields
  HostObject answer;
  answer.SetObject("face1", partialFace);
  host.SetAnswer("editUpdateFaceData", HostResult::Object(answer));

  const NativeFacesData data = API::EditUpdateFaceData(5, 100, 200);
  EXPECT_EQ(data.face1, (NativeFaceDataItem{0, 0, 0, 4}));
  EXPECT_EQ(data.face2, NativeFaceDataItem{});
  EXPECT_TRUE(data.points.empty());  // no "pointsPtr"
  EXPECT_EQ(data.faceCount, 0);
  EXPECT_EQ(data.temperature, 0);
}

// Being absent is allowed, but being present with the wrong kind raises. Numbers are not converted
// either: faceCount as the float 1 and yaw as the int 1 are both refused, as is an answer that is
// not an object.
TEST_F(CallEditNativeAPITest, MalformedFaceAnswersRaise) {
  const std::function<HostResult()> answers[] = {
      [] { return HostResult(); },
      [] { return HostResult::Int(1); },
      [] { return HostResult::Object(HostObject().SetFloat("faceCount", 1)); },
      [] { return HostResult::Object(HostObject().SetInt("pointsPtr", 0)); },
      [] { return HostResult::Object(HostObject().SetInt("face2", 0)); },
      [] { return HostResult::Object(HostObject().SetObject("face1", HostObject().SetInt("yaw", 1))); },
  };
  for (const auto& answer : answers) {
    host.SetAnswer("editUpdateFaceData", answer());
    EXPECT_THROW(API::EditUpdateFaceData(1, 2, 3), HostCallError);
  }
}

TEST_F(CallEditNativeAPITest, AFailingHostCallRaisesAndStopsThereAndThen) {
  host.SetFailure("reportMagnifierTexture", "no magnifier view");
  EXPECT_THROW(API::ReportMagnifierTexture(1, 2, 3), HostCallError);
  // The call was made; the event that would follow it was not.
  EXPECT_EQ(host.log(), (std::vector<Entry>{Edit("reportMagnifierTexture", {1, 2, 3})}));

  host.ClearLog();
  host.SetFailure("tavoEditComponentPrepared", "boom");
  EXPECT_THROW(API::TavoEditComponentPrepared(1), HostCallError);
  // Here the event is sent first, so it is already in the log when the call fails.
  EXPECT_EQ(host.log(), (std::vector<Entry>{Entry::Event(10001), Edit("tavoEditComponentPrepared")}));
}

TEST_F(CallEditNativeAPITest, WithoutAHostChannelCallsAndEventsRaise) {
  // Replaces the fixture's channel with none for the rest of this test.
  vesk::ScopedHostChannel none(nullptr);
  EXPECT_THROW(API::ReportInitRendererComplete(), HostCallError);
  // This operation begins with its event, so it shows that an event without a channel raises just
  // as a call does.
  EXPECT_THROW(API::TavoEditComponentPrepared(1), HostCallError);
  EXPECT_NO_THROW(API::TavoEditMainPrepared());  // sends nothing, needs no host
}

TEST_F(CallEditNativeAPITest, RenderEventsInvalidateCachedGraphicsStateOnBothSides) {
  std::vector<size_t> resetsAt;  // host log length at each reset
  vesk::HostContext::SetGraphicsStateReset([&] { resetsAt.push_back(host.log().size()); });
  // The event is logged between two resets: the first sees a log of length 0, the second a log of
  // length 1.
  CallEditNativeAPIAndroid::DoEditGLRender(10009);
  EXPECT_EQ(resetsAt, (std::vector<size_t>{0, 1}));

  resetsAt.clear();
  host.ClearLog();
  API::OnEditCurrentTextureUpdate(1, 2, 3);  // call, then event
  // The call is logged first and followed by a reset at length 1. The event then adds its own
  // pair, at length 1 before it and length 2 after it.
  EXPECT_EQ(resetsAt, (std::vector<size_t>{1, 1, 2}));
  // The hook holds references to this test's locals, so it must be removed before they go out of
  // scope.
  vesk::HostContext::SetGraphicsStateReset({});
}

}  // namespace
}  // namespace VeskEditEngine
