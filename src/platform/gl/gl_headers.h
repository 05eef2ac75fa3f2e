#pragma once

// The one place that includes EGL and OpenGL ES headers. Everything else in the engine
// reaches GL through the small API of this folder, so public headers carry no GL types.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
