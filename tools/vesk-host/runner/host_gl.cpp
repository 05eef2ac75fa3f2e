/*
 * Makes an OpenGL ES context that needs no window and moves pictures between OpenCV and textures
 * in it. Create must succeed before the other calls, and they must run on the thread where the
 * context is current. Upload and Read mirror each other: both swap the red and blue channels and
 * flip the rows, so a picture sent up and read back keeps its orientation.
 */
#include "runner/host_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <opencv2/imgproc.hpp>

namespace vesk::host {

HostGl::~HostGl() {
  if (context_ != nullptr) {
    // The context is released first, because EGL puts off destroying a context that is still
    // current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  // The display is the process's one surfaceless display, shared with the engine; it
  // stays initialised until the process ends.
}

bool HostGl::Create(std::string& error) {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // Without the platform extension the default display is used instead.
  display_ = getPlatformDisplay
                 ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                 : eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
    error = "no EGL display";
    display_ = nullptr;
    return false;
  }
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context_ == EGL_NO_CONTEXT) {
    error = "cannot create an OpenGL ES 3 context";
    context_ = nullptr;
    return false;
  }
  // A failure here leaves `context_` set, so the destructor still destroys the context.
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    error = "cannot make the OpenGL ES context current";
    return false;
  }
  return true;
}

uint32_t HostGl::Upload(const cv::Mat& picture) {
  cv::Mat rgba;
  cv::cvtColor(picture, rgba, picture.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
  // OpenCV's first row is the top one, but GL takes the first row in memory as the bottom.
  cv::flip(rgba, rgba, 0);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.cols, rgba.rows, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data);
  // GL's default minifying filter expects mipmaps. Only level 0 is filled, so without this the
  // texture would be incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

void HostGl::DeleteTexture(uint32_t texture) {
  const GLuint name = texture;
  glDeleteTextures(1, &name);
}

// ES has no call to read a texture directly, so it is attached to a temporary framebuffer and read
// from there. The caller must give the texture's true size.
cv::Mat HostGl::Read(uint32_t texture, int width, int height) {
  if (width <= 0 || height <= 0 || !glIsTexture(texture)) return {};
  GLint previous = 0;
  // The engine shares this context, so the framebuffer bound before is noted here and bound again
  // after the read.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  cv::Mat rgba;
  // A texture that cannot be rendered to leaves `rgba` empty, and the caller gets an empty
  // picture.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    rgba.create(height, width, CV_8UC4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, previous);
  glDeleteFramebuffers(1, &framebuffer);
  if (rgba.empty()) return {};
  cv::Mat bgra;
  cv::flip(rgba, rgba, 0);
  cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
  return bgra;
}

}  // namespace vesk::host
