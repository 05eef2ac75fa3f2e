#pragma once

#include <cstdint>
#include <utility>

namespace vesk::gl {

enum class ObjectKind { Texture, Framebuffer, Renderbuffer, Buffer, VertexArray, Program, Shader };

// GL objects alive right now in the whole process, by kind: a clean-up can be proven to
// leave nothing behind. ContextState::liveObjects() counts one context.
// Wrapped (foreign) names are not counted.
struct LiveCounts {
  int textures = 0, framebuffers = 0, renderbuffers = 0, buffers = 0, vertexArrays = 0,
      programs = 0, shaders = 0;
  int total() const {
    return textures + framebuffers + renderbuffers + buffers + vertexArrays + programs + shaders;
  }
  bool operator==(const LiveCounts&) const = default;
};
LiveCounts LiveObjects();

namespace detail {
uint32_t Generate(ObjectKind kind, uint32_t arg);
void Delete(ObjectKind kind, uint32_t id);
}  // namespace detail

// Owner of one GL object name: movable, not copyable; the name dies with its owner.
// `Wrap` adopts a name made by someone else (a host texture) and never deletes it.
template <ObjectKind K>
class Object {
 public:
  Object() = default;
  ~Object() { reset(); }
  Object(Object&& o) noexcept : id_(std::exchange(o.id_, 0)), owned_(std::exchange(o.owned_, false)) {}
  Object& operator=(Object&& o) noexcept {
    if (this != &o) {
      reset();
      id_ = std::exchange(o.id_, 0);
      owned_ = std::exchange(o.owned_, false);
    }
    return *this;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // `arg` is the stage for shaders and unused otherwise. An empty object when GL fails.
  static Object Create(uint32_t arg = 0) {
    Object o;
    o.id_ = detail::Generate(K, arg);
    o.owned_ = o.id_ != 0;
    return o;
  }
  static Object Wrap(uint32_t id) {
    Object o;
    o.id_ = id;
    return o;
  }

  uint32_t id() const { return id_; }
  bool owned() const { return owned_; }
  explicit operator bool() const { return id_ != 0; }

  void reset() {
    if (owned_) detail::Delete(K, id_);
    id_ = 0;
    owned_ = false;
  }

 private:
  uint32_t id_ = 0;
  bool owned_ = false;
};

using Texture = Object<ObjectKind::Texture>;
using Framebuffer = Object<ObjectKind::Framebuffer>;
using Renderbuffer = Object<ObjectKind::Renderbuffer>;
using Buffer = Object<ObjectKind::Buffer>;
using VertexArray = Object<ObjectKind::VertexArray>;
using Program = Object<ObjectKind::Program>;
using Shader = Object<ObjectKind::Shader>;

}  // namespace vesk::gl
