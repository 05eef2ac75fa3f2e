/*
 * Creates or adopts an EGL context and keeps the engine's per-context knowledge in step with what
 * is current. CreateSurfaceless goes from display to initialisation, extension check, optional
 * config, context and binding, and returns null at the first step that fails. AdoptCurrent only
 * records the handles already bound. When the class binds a context that was not current, it then
 * calls AfterMakeCurrent, because capabilities and cached bindings describe one context only.
 * Ownership decides what the destructor does.
 */
#include "platform/gl/egl_context.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gl/capabilities.h"
#include "platform/gl/gl_headers.h"
#include "platform/gl/state.h"
#include "platform/log/log.h"

namespace vesk::gl {
namespace {

bool HasToken(const char* list, const char* token) {
  if (list == nullptr) return false;
  const size_t n = std::strlen(token);
  for (const char* p = list; (p = std::strstr(p, token)) != nullptr; p += n) {
    // A match counts only as a whole word between spaces or the ends of the list, so a name that
    // is merely the beginning of a longer extension name is passed over.
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

void Fail(const char* what) {
  log::error(std::string("EGL: ") + what + " failed, error 0x" + [] {
    // A 32-bit code prints as at most eight hex digits and a terminator, so it fits.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", eglGetError());
    return std::string(buf);
  }());
}

EGLDisplay SurfacelessDisplay() {
  // Asked without a display, since this extension must be known before one exists.
  // eglGetProcAddress may return a pointer even for an unsupported function, so the pointer alone
  // proves nothing.
  if (HasEglExtension(nullptr, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
      EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (d != EGL_NO_DISPLAY) return d;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Acts on the ContextState current on this thread, so the matching Scope must already be open when
// a context is bound.
void AfterMakeCurrent() {
  ResetCapabilities();
  state::ResetState();
}

// One hook for the whole process: setting another replaces it, and null turns it off.
void (*beforeDestroy)(void*) = nullptr;

}  // namespace

bool HasEglExtension(void* display, const char* name) {
  return HasToken(eglQueryString(display != nullptr ? static_cast<EGLDisplay>(display) : EGL_NO_DISPLAY, EGL_EXTENSIONS),
                  name);
}

bool HasCurrentContext() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

std::unique_ptr<EglContext> EglContext::CreateSurfaceless(void* shareContext) {
  EGLDisplay display = SurfacelessDisplay();
  if (display == EGL_NO_DISPLAY) {
    Fail("eglGetDisplay");
    return nullptr;
  }
  EGLint major = 0, minor = 0;
  // Initialising a display that is already initialised is harmless and just reports the version
  // again.
  if (!eglInitialize(display, &major, &minor)) {
    Fail("eglInitialize");
    return nullptr;
  }
  // The display stays initialised for the life of the process: it is the process's one
  // surfaceless display, which a host on the same thread may be using too, and
  // terminating it would pull the driver out from under the host's contexts.
  auto giveUp = [&](const char* what) -> std::unique_ptr<EglContext> {
    Fail(what);
    return nullptr;
  };
  if (!HasEglExtension(display, "EGL_KHR_surfaceless_context")) {
    log::error("EGL: the display cannot make a context current without a surface");
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return giveUp("eglBindAPI");

  // Stays EGL_NO_CONFIG_KHR where the driver can make a context without a config.
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!HasEglExtension(display, "EGL_KHR_no_config_context")) {
    // The surface type is named because its default asks for window support, which a display
    // without windows may not offer.
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                             EGL_NONE};
    EGLint found = 0;
    // The call can succeed with no match, so the count is checked too.
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found == 0) {
      return giveUp("eglChooseConfig");
    }
  }
  // 3.0 is the minimum; the driver may return a later compatible version.
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(
      display, config, shareContext ? static_cast<EGLContext>(shareContext) : EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return giveUp("eglCreateContext");
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    return giveUp("eglMakeCurrent");
  }
  AfterMakeCurrent();
  log::info(std::string("EGL ") + std::to_string(major) + "." + std::to_string(minor) + ": " +
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
            reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return std::unique_ptr<EglContext>(
      new EglContext(display, context, EGL_NO_SURFACE, EGL_NO_SURFACE, true));
}

std::unique_ptr<EglContext> EglContext::AdoptCurrent() {
  EGLContext context = eglGetCurrentContext();
  if (context == EGL_NO_CONTEXT) {
    log::error("EGL: no context is current on this thread to adopt");
    return nullptr;
  }
  AfterMakeCurrent();
  // Display and surfaces are kept so that MakeCurrent can later bind exactly what the caller had.
  return std::unique_ptr<EglContext>(new EglContext(eglGetCurrentDisplay(), context,
                                                    eglGetCurrentSurface(EGL_DRAW),
                                                    eglGetCurrentSurface(EGL_READ), false));
}

EglContext::~EglContext() {
  // An adopted context is neither unbound nor destroyed, and the hook does not run for it.
  if (!owned_) return;
  if (beforeDestroy != nullptr) {
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext previous = eglGetCurrentContext();
    const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW), read = eglGetCurrentSurface(EGL_READ);
    // If the context cannot be made current, the hook is skipped and destruction goes on.
    if (previous == context_ || eglMakeCurrent(display_, draw_, read_, context_)) {
      if (previous != context_) AfterMakeCurrent();
      beforeDestroy(context_);
      // With nothing current before, there is nothing to restore, and the check below unbinds this
      // context.
      if (previous != context_ && previous != EGL_NO_CONTEXT) {
        eglMakeCurrent(display, draw, read, previous);
        AfterMakeCurrent();
      }
    }
  }
  // EGL only marks a context that is still current for deletion, so it is unbound first to be
  // freed now.
  if (eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display_, context_);
}

bool EglContext::MakeCurrent() {
  // Returning early keeps the cached state, which still describes this context.
  if (isCurrent()) return true;
  if (!eglMakeCurrent(display_, draw_, read_, context_)) {
    Fail("eglMakeCurrent");
    return false;
  }
  AfterMakeCurrent();
  return true;
}

void EglContext::ReleaseCurrent() {
  if (isCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglContext::isCurrent() const { return eglGetCurrentContext() == context_; }

void* EglContext::CurrentNative() { return eglGetCurrentContext(); }

void EglContext::SetBeforeDestroyHook(void (*hook)(void*)) { beforeDestroy = hook; }

}  // namespace vesk::gl
