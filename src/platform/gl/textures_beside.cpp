#include "platform/gl/textures_beside.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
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

// Filled by the threads, emptied by Take(): the images made so far, the shapes still being
// made, and those that could not be made, with the reason.
struct TexturesBeside::Work {
  EGLDisplay display = EGL_NO_DISPLAY;
  ImageCalls calls;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<Shape, EGLImageKHR>> made;
  std::vector<Shape> running;
  std::vector<std::pair<Shape, std::string>> failed;
  std::vector<std::thread> threads;

  void Finish(const Shape& shape, std::string why) {
    const std::lock_guard hold(lock);
    if (!why.empty()) failed.emplace_back(shape, std::move(why));
    running.erase(std::find(running.begin(), running.end(), shape));
    changed.notify_all();
  }

  // One texture, in a context of this thread's own: the allocations run side by side.
  void Run(ContextKind kind, Shape shape) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, kind.clientVersion, EGL_NONE};
    const EGLContext context = eglCreateContext(display, kind.config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return Finish(shape, "no helper context");
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      eglDestroyContext(display, context);
      return Finish(shape, "the helper context cannot be made current");
    }
    std::string why;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    if (const uint32_t error = AllocateBoundTexture(shape.width, shape.height, shape.format, nullptr);
        error != GL_NO_ERROR) {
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
      made.emplace_back(shape, image);
    }
    Finish(shape, std::move(why));
  }
};

TexturesBeside::TexturesBeside(std::span<const Shape> textures) : work_(std::make_unique<Work>()) {
  Work& work = *work_;
  work.display = eglGetCurrentDisplay();
  const EGLContext current = eglGetCurrentContext();
  const std::optional<ContextKind> kind =
      current != EGL_NO_CONTEXT ? KindOf(work.display, current) : std::optional<ContextKind>();
  const std::optional<ImageCalls> calls = kind ? FindImageCalls(work.display) : std::nullopt;
  const bool possible = kind && calls;
  if (possible) work.calls = *calls;
  // Held until every thread is counted: none may finish before it is.
  const std::lock_guard hold(work.lock);
  for (const Shape& shape : textures) {
    if (!possible) {
      work.failed.emplace_back(shape, !kind ? "no current context"
                                            : "the display cannot pass textures between contexts as images");
      continue;
    }
    try {
      work.threads.emplace_back(&Work::Run, &work, *kind, shape);
      work.running.push_back(shape);
    } catch (const std::system_error&) {
      work.failed.emplace_back(shape, "no thread to spare");
    }
  }
}

TexturesBeside::~TexturesBeside() {
  Work& work = *work_;
  for (std::thread& thread : work.threads) thread.join();
  for (const auto& [shape, image] : work.made) work.calls.destroy(work.display, image);
}

Texture TexturesBeside::Take(const Shape& shape) {
  Work& work = *work_;
  std::unique_lock hold(work.lock);
  const auto found = [&] {
    return std::find_if(work.made.begin(), work.made.end(), [&](const auto& m) { return m.first == shape; });
  };
  const auto stillMaking = [&] {
    return std::find(work.running.begin(), work.running.end(), shape) != work.running.end();
  };
  work.changed.wait(hold, [&] { return found() != work.made.end() || !stillMaking(); });
  const auto at = found();
  if (at == work.made.end()) {
    const auto failure =
        std::find_if(work.failed.begin(), work.failed.end(), [&](const auto& f) { return f.first == shape; });
    if (failure != work.failed.end()) {
      log::warning("GL: textures made beside the main thread: " + failure->second + "; allocated here instead");
      std::erase_if(work.failed, [&](const auto& f) { return f.first == shape; });
    }
    return {};
  }
  const EGLImageKHR image = at->second;
  work.made.erase(at);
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
