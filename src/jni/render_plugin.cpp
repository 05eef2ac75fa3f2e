/*
 * Opens the plug-in on the first event and passes event ids to the function it hands back.
 */
#include "jni/render_plugin.h"

#include "platform/log/log.h"

namespace vesk::jni {

void RenderPlugin::LookUp() {
  // Set before the attempt, so a failed lookup is not repeated: later events find function_ null
  // and are dropped without another warning.
  lookedUp_ = true;
  std::string reason;
  handle_ = NativeLibrary::Open(library_, &reason);
  if (handle_) {
    using GetRenderEventFunc = EventFunction (*)();
    auto get = reinterpret_cast<GetRenderEventFunc>(handle_->Symbol("GetRenderEventFunc"));
    if (get) function_ = get();
    if (!function_) reason = get ? "GetRenderEventFunc returned no function"
                                 : "it exports no GetRenderEventFunc";
  }
  if (!function_) {
    log::warning("host: render plug-in " + NativeLibrary::FileName(library_) + " unusable (" +
                 reason + "); render events are dropped");
  }
}

void RenderPlugin::Issue(int32_t eventId) {
  if (!lookedUp_) LookUp();
  if (function_) function_(eventId);
}

}  // namespace vesk::jni
