#pragma once

#include <memory>

namespace vesk::gl {

// An OpenGL ES 3 context for the engine's thread. Either our own surfaceless context
// (Linux: tests, tools, desktop host) or the context the caller has made current
// (Android, or a host with its own context), which we use but never destroy.
// Whether this thread has a current context (ours, adopted or anyone's).
bool HasCurrentContext();
// Whether the EGL display (an EGLDisplay; null for the client extensions) has the extension.
bool HasEglExtension(void* display, const char* name);

class EglContext {
 public:
  // A new surfaceless context made current on this thread; null (and one log line) when
  // EGL cannot give one. With `shareContext` (a native EGLContext) the two share objects,
  // so a host's texture names are valid in ours.
  static std::unique_ptr<EglContext> CreateSurfaceless(void* shareContext = nullptr);
  // The context current on this thread; null when there is none.
  static std::unique_ptr<EglContext> AdoptCurrent();

  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  bool MakeCurrent();
  // Leaves this thread without a current context, if this one is current.
  void ReleaseCurrent();
  bool isCurrent() const;
  // The native EGLContext current on this thread; null when there is none.
  static void* CurrentNative();
  // `hook(nativeContext)` runs when an owned context is destroyed, with that context
  // current, so that caches kept outside any engine free the objects they made in it
  // instead of naming dead objects in the next context.
  static void SetBeforeDestroyHook(void (*hook)(void* nativeContext));
  bool owned() const { return owned_; }
  // Native EGLDisplay and EGLContext handles, e.g. to share with a host context.
  void* nativeDisplay() const { return display_; }
  void* nativeContext() const { return context_; }

 private:
  EglContext(void* display, void* context, void* draw, void* read, bool owned)
      : display_(display), context_(context), draw_(draw), read_(read), owned_(owned) {}
  void* display_;
  void* context_;
  void* draw_;
  void* read_;
  bool owned_;
};

}  // namespace vesk::gl
