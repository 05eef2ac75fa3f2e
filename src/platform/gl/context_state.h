#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

#include "platform/gl/capabilities.h"
#include "platform/gl/objects.h"
#include "platform/gl/state.h"

namespace vesk::gl {

// What the engine knows about one GL context: the cached bindings, the queried
// capabilities, the objects made in it and the draws issued into it. GL state belongs to
// a context, so two engines on two contexts each need their own copy; an engine makes
// its copy current for the time it runs. Code that runs outside any engine (tests,
// tools) uses the process's default copy.
//
// The members are the working data of the files of this folder (state.cpp,
// capabilities.cpp, objects.cpp, draw_ops.cpp); everyone else reads the accessors.
class ContextState {
 public:
  ContextState() = default;
  ContextState(const ContextState&) = delete;
  ContextState& operator=(const ContextState&) = delete;

  // The copy made current on this thread, or the process's default copy.
  static ContextState& Current();

  // Makes `state` current on this thread for the life of the scope; nests.
  class Scope {
   public:
    explicit Scope(ContextState& state);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ContextState* previous_;
  };

  // GL objects made through this state and not yet deleted.
  LiveCounts liveObjects() const;
  uint64_t drawsIssued() const { return draws; }

  // The cached bindings; unknown values are re-read from GL or set on first use.
  struct Cache {
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    static constexpr int kMaxUnits = 32;
    uint32_t program = kUnknown;
    uint32_t framebuffer = kUnknown;
    uint32_t vertexArray = kUnknown;
    int activeUnit = -1;
    std::array<uint32_t, kMaxUnits> textures;
    Viewport viewport{-1, -1, -1, -1};
    int blendEnabled = -1;
    bool blendFactorsKnown = false;
    BlendState blendFactors;
    int colorMask = -1;
    int cull = -1;
    Cache() { textures.fill(kUnknown); }
  };
  struct Capabilities {
    int maxTextureSize = 0;
    int maxVertexUniformVectors = 0;
    std::unordered_set<std::string> extensions;
    std::array<Workaround, 2> workarounds;
  };

  Cache cache;
  std::optional<Capabilities> capabilities;  // queried on first use
  std::array<int, 7> liveByKind{};           // indexed by ObjectKind
  uint64_t draws = 0;
};

}  // namespace vesk::gl
