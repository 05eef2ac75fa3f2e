#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gl/objects.h"

// Vertex and index buffers, their layout, and indexed triangle draws.
namespace vesk::gl {

struct VertexAttribute {
  int location;
  int components;   // floats
  int offsetBytes;
};

void UploadVertices(const Buffer& buffer, const void* data, size_t bytes);
void UploadIndices(const Buffer& buffer, const void* data, size_t bytes);
// Records in `vertexArray` where each attribute comes from.
void DescribeVertexArray(const VertexArray& vertexArray, const Buffer& vertices, const Buffer& indices,
                         int strideBytes, std::span<const VertexAttribute> attributes);
// Draws `count` 32-bit indices from the bound vertex array, starting at index `first`.
void DrawTriangles(int count, int first = 0);
// Draws issued so far in the current context state: a test compares two readings to
// prove a frame drew nothing.
uint64_t DrawsIssued();

}  // namespace vesk::gl
