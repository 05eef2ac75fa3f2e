#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/context_state.h"
#include "platform/gl/textures_beside.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/tracked.h"
#include "platform/math/vector.h"

namespace vesk {

class Material;
class Mesh;
class Shader;

// Everything the graphics layer keeps between calls for one GL context: the blit quad
// and copy material, the shader cache, the screen and active targets and the temporary
// pool, with the context's gl::ContextState (cached bindings, GL object counts). Each engine owns one
// and makes it current while it runs, so two engines on two contexts never share a GL
// name; code outside any engine (tests, tools) uses the process's default one.
//
// The members are the working data of the files of this folder (graphics.cpp,
// render_texture*.cpp, shader.cpp); everyone else reads the accessors.
class GraphicsState {
 public:
  GraphicsState();
  // Frees what it holds; the context it was used with must be current.
  ~GraphicsState();
  GraphicsState(const GraphicsState&) = delete;
  GraphicsState& operator=(const GraphicsState&) = delete;

  // The state made current on this thread, or the process's default one.
  static GraphicsState& Current();

  // Makes `state` (and its gl::ContextState) current on this thread for the life of the
  // scope; nests.
  class Scope {
   public:
    explicit Scope(GraphicsState& state);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    GraphicsState* previous_;
    gl::ContextState::Scope gl_;
  };

  gl::ContextState& gl() { return gl_; }
  const gl::ContextState& gl() const { return gl_; }

  // Frees the copy material and quad, every idle temporary, the shader cache and the
  // textures reserved for targets and not taken.
  void ReleaseCached();

  struct Temporary {
    std::unique_ptr<RenderTexture> target;
    bool inUse = false;
    uint64_t releasedFrame = 0;
  };

  WeakRef<RenderTexture> screen;
  Vector2Int defaultFramebufferSize{0, 0};
  bool screenSizeReported = false;
  WeakRef<RenderTexture> activeTarget;
  std::unique_ptr<Mesh> blitQuad;
  std::unique_ptr<Material> copyMaterial;
  std::vector<Temporary> temporaries;
  uint64_t poolFrame = 0;
  std::unordered_map<std::string, std::shared_ptr<Shader>> shaders;
  std::unique_ptr<gl::TexturesBeside> reservedTextures;
  int64_t maxImagePixels = 0;
  // The process's default state only: the native context its objects were made in.
  void* nativeContext = nullptr;

 private:
  gl::ContextState gl_;
};

}  // namespace vesk
