/*
 * Draws vertices as points with transform feedback on, then copies the recorded floats from a
 * temporary buffer into a vector. A query around the draw counts what was recorded, and the buffer
 * is read back only when that count is complete.
 */
#include "platform/gl/transform_feedback_ops.h"

#include <cstring>

#include "platform/gl/gl_headers.h"
#include "platform/gl/objects.h"

namespace vesk::gl {

std::vector<float> CaptureVertexOutputs(int vertexCount, int floatsPerVertex) {
  if (vertexCount <= 0 || floatsPerVertex <= 0) return {};
  // Widened to size_t before multiplying, so the product is not computed in int; 3 vertices of 4
  // floats give 48 bytes.
  const size_t bytes = size_t(vertexCount) * size_t(floatsPerVertex) * sizeof(float);
  Buffer buffer = Buffer::Create();
  GLuint query = 0;
  glGenQueries(1, &query);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer.id());
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer.id());
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
  glBeginTransformFeedback(GL_POINTS);
  glDrawArrays(GL_POINTS, 0, vertexCount);
  glEndTransformFeedback();
  glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
  glDisable(GL_RASTERIZER_DISCARD);

  GLuint written = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &written);
  glDeleteQueries(1, &query);
  std::vector<float> out;
  // Each point is one primitive, so a full capture writes exactly vertexCount of them; a shortfall
  // returns an empty vector, not a partial one.
  if (written == static_cast<GLuint>(vertexCount)) {
    if (const void* mapped = glMapBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                                              GL_MAP_READ_BIT)) {
      out.resize(bytes / sizeof(float));
      std::memcpy(out.data(), mapped, bytes);
      glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER);
    }
  }
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
  return out;
}

}  // namespace vesk::gl
