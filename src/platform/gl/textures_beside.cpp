#include "platform/gl/textures_beside.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gl/egl_context.h"
#include "platform/gl/gl_headers.h"
#include "platform/log/log.h"

namespace vesk::gl {
namespace {

// The texture storage travels between the two contexts as an EGL image, not through a
// shared object namespace: drivers may hold the share group's one texture lock for the
// whole of an allocation, and every upload on the main thread would wait on it.
struct ImageCalls {
  PFNEGLCREATEIMAGEKHRPROC create = nullptr;
  PFNEGLDESTROYIMAGEKHRPROC destroy = nullptr;
  PFNGLEGLIMAGETARGETTEXTURE2DOESPROC target = nullptr;
};

std::optional<ImageCalls> FindImageCalls(EGLDisplay display) {
  if (!HasEglExtension(display, "EGL_KHR_gl_texture_2D_image") ||
      !HasEglExtension(display, "EGL_KHR_surfaceless_context")) {
    return std::nullopt;
  }
  ImageCalls calls{reinterpret_cast<PFNEGLCREATEIMAGEKHRPROC>(eglGetProcAddress("eglCreateImageKHR")),
                   reinterpret_cast<PFNEGLDESTROYIMAGEKHRPROC>(eglGetProcAddress("eglDestroyImageKHR")),
                   reinterpret_cast<PFNGLEGLIMAGETARGETTEXTURE2DOESPROC>(
                       eglGetProcAddress("glEGLImageTargetTexture2DOES"))};
  if (calls.create == nullptr || calls.destroy == nullptr || calls.target == nullptr) return std::nullopt;
  return calls;
}

// The config and client version of `context`, for a helper context of the same kind.
struct ContextKind {
  EGLConfig config = EGL_NO_CONFIG_KHR;
  EGLint clientVersion = 3;
};

std::optional<ContextKind> KindOf(EGLDisplay display, EGLContext context) {
  ContextKind kind;
  EGLint configId = 0;
  eglQueryContext(display, context, EGL_CONFIG_ID, &configId);
  eglQueryContext(display, context, EGL_CONTEXT_CLIENT_VERSION, &kind.clientVersion);
  if (configId != 0) {
    const EGLint wanted[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &kind.config, 1, &found) || found == 0) return std::nullopt;
  }
  return kind;
}

}  // namespace

// Filled by the threads, emptied by Take(): the images made so far, and whether every
// thread is done (with the reason one stopped early, if one did).
struct TexturesBeside::Work {
  EGLDisplay display = EGL_NO_DISPLAY;
  ImageCalls calls;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<EGLImageKHR> made;
  int running = 0;
  std::string failure;
  std::vector<std::thread> threads;

  bool finished() const { return running == 0; }

  void Finish(std::string why) {
    const std::lock_guard hold(lock);
    if (failure.empty()) failure = std::move(why);
    --running;
    changed.notify_all();
  }

  // One texture, in a context of this thread's own: the allocations run side by side.
  void Run(ContextKind kind, int width, int height, PixelFormat format) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, kind.clientVersion, EGL_NONE};
    const EGLContext context = eglCreateContext(display, kind.config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return Finish("no helper context");
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      eglDestroyContext(display, context);
      return Finish("the helper context cannot be made current");
    }
    std::string why;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    if (const uint32_t error = AllocateBoundTexture(width, height, format, nullptr); error != GL_NO_ERROR) {
      why = "allocation failed with GL error " + std::to_string(error);
    }
    EGLImageKHR image = EGL_NO_IMAGE_KHR;
    if (why.empty()) {
      const auto name = reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(id));
      image = calls.create(display, context, EGL_GL_TEXTURE_2D_KHR, name, nullptr);
      if (image == EGL_NO_IMAGE_KHR) why = "no EGL image of the texture";
    }
    // The image holds the storage on its own.
    glDeleteTextures(1, &id);
    // The main thread may use the storage only once this context has finished making it.
    if (why.empty()) glFinish();
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    if (why.empty()) {
      const std::lock_guard hold(lock);
      made.push_back(image);
    }
    Finish(std::move(why));
  }
};

TexturesBeside::TexturesBeside(int width, int height, PixelFormat format, int count)
    : width_(width), height_(height), format_(format), work_(std::make_unique<Work>()) {
  Work& work = *work_;
  work.display = eglGetCurrentDisplay();
  const EGLContext current = eglGetCurrentContext();
  const std::optional<ContextKind> kind =
      current != EGL_NO_CONTEXT ? KindOf(work.display, current) : std::optional<ContextKind>();
  const std::optional<ImageCalls> calls = kind ? FindImageCalls(work.display) : std::nullopt;
  if (!kind || !calls) {
    work.failure = !kind ? "no current context" : "the display cannot pass textures between contexts as images";
    return;
  }
  work.calls = *calls;
  const std::lock_guard hold(work.lock);
  for (int i = 0; i < count; ++i) {
    try {
      work.threads.emplace_back(&Work::Run, &work, *kind, width, height, format);
      ++work.running;
    } catch (const std::system_error&) {
      if (work.threads.empty()) work.failure = "no thread to spare";
      break;
    }
  }
}

TexturesBeside::~TexturesBeside() {
  Work& work = *work_;
  for (std::thread& thread : work.threads) thread.join();
  for (EGLImageKHR image : work.made) work.calls.destroy(work.display, image);
}

Texture TexturesBeside::Take(int width, int height, PixelFormat format) {
  if (width != width_ || height != height_ || format != format_) return {};
  Work& work = *work_;
  std::unique_lock hold(work.lock);
  work.changed.wait(hold, [&] { return !work.made.empty() || work.finished(); });
  if (work.made.empty()) {
    if (!work.failure.empty()) {
      log::warning("GL: textures made beside the main thread: " + work.failure + "; allocated here instead");
      work.failure.clear();
    }
    return {};
  }
  const EGLImageKHR image = work.made.back();
  work.made.pop_back();
  hold.unlock();

  Texture texture = Texture::Create();
  if (texture) {
    BindForEdit(texture.id());
    while (glGetError() != GL_NO_ERROR) {
    }
    work.calls.target(GL_TEXTURE_2D, image);
    if (glGetError() == GL_NO_ERROR) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
      log::warning("GL: a texture made beside the main thread cannot be taken; allocated here instead");
      texture.reset();
    }
  }
  // The texture, when there is one, holds the storage now.
  work.calls.destroy(work.display, image);
  return texture;
}

}  // namespace vesk::gl
