// A render plug-in that cannot be used drops its events, says why once, and never crashes.
#include <gtest/gtest.h>

#include <string>

#include "jni/render_plugin.h"
#include "support/log_capture.h"

namespace {

TEST(RenderPlugin, AnUnusablePluginDropsEventsAndSaysWhyOnce) {
  struct Case {
    std::string library;
    const char* says;
  };
  // The JVM's own library is real but exports no event function.
  for (const Case& c : {Case{"no-such-plugin", "libno-such-plugin.so unusable"},
                        Case{VESK_JVM_LIBRARY, "exports no GetRenderEventFunc"}}) {
    vesk::test::LogCapture log;
    vesk::jni::RenderPlugin plugin(c.library);
    plugin.Issue(10001);
    plugin.Issue(10005);
    EXPECT_EQ(log.count(c.says), 1u) << c.library;
    EXPECT_EQ(log.count("render events are dropped"), 1u) << c.library;
  }
}

}  // namespace
