/*
 * Fills buffers, ties them to a vertex array and issues indexed draws. The vertex array refers to
 * the buffers by name, so new data can be uploaded later without describing it again.
 * DrawTriangles binds nothing itself: the caller must have bound the vertex array, program and
 * framebuffer.
 */
#include "platform/gl/draw_ops.h"

#include <cstdint>

#include "platform/gl/context_state.h"
#include "platform/gl/gl_headers.h"
#include "platform/gl/state.h"

namespace vesk::gl {

void UploadVertices(const Buffer& buffer, const void* data, size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void UploadIndices(const Buffer& buffer, const void* data, size_t bytes) {
  // The element binding belongs to the bound vertex array: keep it out of the way.
  state::BindVertexArray(0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void DescribeVertexArray(const VertexArray& vertexArray, const Buffer& vertices, const Buffer& indices,
                         int strideBytes, std::span<const VertexAttribute> attributes) {
  // From here on, attribute pointers and the element binding are recorded in this vertex array.
  state::BindVertexArray(vertexArray.id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices.id());
  for (const auto& a : attributes) {
    glEnableVertexAttribArray(a.location);
    glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, strideBytes,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(a.offsetBytes)));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.id());
  // Unbound before any change to the element binding, which would otherwise be recorded too.
  state::BindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

uint64_t DrawsIssued() { return ContextState::Current().drawsIssued(); }

void DrawTriangles(int count, int first) {
  ++ContextState::Current().draws;
  // The pointer argument is a byte offset into the index buffer: `first` = 6 gives 24.
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
}

}  // namespace vesk::gl
