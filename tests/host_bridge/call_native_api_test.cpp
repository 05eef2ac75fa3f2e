/*
 * Checks that the general operations forward their method name and arguments to the host, and that
 * some of them stay silent. Calls go through a recording channel that is current during each test
 * and whose log is compared with the expected entries. Operations with a result return what the
 * host answered, so an answer of the right kind has to be set before they are called.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_bridge/call_native_api.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"

namespace VeskEditEngine {
namespace {

using namespace std::string_literals;
using vesk::HostCallError;
using vesk::HostResult;
using vesk::HostValue;
using Entry = vesk::RecordingHostChannel::Entry;
using API = CallNativeAPI;

// Expected entry for a general call, which goes to another host class than the edit calls do.
Entry General(std::string method, std::vector<HostValue> args = {}) {
  return Entry::Call("HostMethodCallback", std::move(method), std::move(args));
}

class CallNativeAPITest : public testing::Test {
 protected:
  vesk::RecordingHostChannel host;
  // Must come after host: members are destroyed in reverse order, so this one lets go of the
  // channel before it is gone.
  vesk::ScopedHostChannel current{&host};
};

TEST_F(CallNativeAPITest, EveryOperationSendsItsMethodAndArguments) {
  const struct {
    const char* name;
    std::function<void()> call;
    std::vector<Entry> sent;
  } cases[] = {
      {"OnAssetBundleStatusChanged", [] { API::OnAssetBundleStatusChanged(2, "/b/pkg"); },
       {General("OnAssetBundleStatusChanged", {2, "/b/pkg"s})}},
      {"ChangeFilter", [] { API::ChangeFilter("f/1"); }, {General("ChangeFilter", {"f/1"s})}},
      {"SetCurrentTavoVersion", [] { API::SetCurrentTavoVersion(3, "3.1.0"); },
       {General("SetCurrentTavoVersion", {3, "3.1.0"s})}},
      {"ChangeMakeUp", [] { API::ChangeMakeUp("m/2"); }, {General("ChangeMakeUp", {"m/2"s})}},
      {"GetSubsticker", [] { API::GetSubsticker(); }, {General("GetSubsticker")}},
      {"OnSubstickerSelect", [] { API::OnSubstickerSelect(4); }, {General("OnSubstickerSelect", {4})}},
      {"the silent ones",
       [] {
         // The getters answer 0 without asking the host and the other operations here return
         // without a call, so a single empty log covers them all.
         EXPECT_EQ(API::GetDoRenderFunc(), 0);
         EXPECT_EQ(API::GetInitRenderFunc(), 0);
         EXPECT_EQ(API::GetRenderPreviewTextureId(), 0);
         API::OnTavoQuit();
         API::OnTavoRenderFrameSizeChanged(1, 2);
         API::NavitageToWebSite("https://example.org");
         API::SetMixVideoRatio(1, 1, true);
         API::NativeEnableMatting(true);
         API::NativeFaceDetecting(false);
       },
       {}},
  };
  // ChangeFilter and ChangeMakeUp need a Bool answer and GetSubsticker an Int. Any other kind
  // would throw out of the loop and leave the remaining cases unchecked.
  host.SetAnswer("ChangeFilter", HostResult::Bool(false));
  host.SetAnswer("ChangeMakeUp", HostResult::Bool(true));
  host.SetAnswer("GetSubsticker", HostResult::Int(0));
  for (const auto& c : cases) {
    host.ClearLog();
    c.call();
    EXPECT_EQ(host.log(), c.sent) << c.name;
  }
}

TEST_F(CallNativeAPITest, ResultsAreTheHostsAndOtherKindsRaise) {
  host.SetAnswer("ChangeFilter", HostResult::Bool(true));
  host.SetAnswer("ChangeMakeUp", HostResult::Bool(false));
  host.SetAnswer("GetSubsticker", HostResult::Int(6));
  EXPECT_TRUE(API::ChangeFilter("a"));
  EXPECT_FALSE(API::ChangeMakeUp("b"));
  EXPECT_EQ(API::GetSubsticker(), 6);

  // An empty answer is not taken as false, nor is the Bool true taken as 1.
  host.SetAnswer("ChangeFilter", HostResult());
  host.SetAnswer("GetSubsticker", HostResult::Bool(true));
  EXPECT_THROW(API::ChangeFilter("a"), HostCallError);
  EXPECT_THROW(API::GetSubsticker(), HostCallError);
  // The failure wins over the answer set for the same method above.
  host.SetFailure("ChangeMakeUp", "no such package");
  EXPECT_THROW(API::ChangeMakeUp("b"), HostCallError);
}

}  // namespace
}  // namespace VeskEditEngine
