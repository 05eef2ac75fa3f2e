/*
 * Builds GLSL programs and uploads their uniform values. BuildProgram compiles both stages, links
 * them, then asks GL which uniforms are active and records those that have a location. A failed
 * compile or link comes back through `error` with the driver's log. A caller passes the recorded
 * location and type to the setters, which write to the program in use, so bind it first.
 */
#include "platform/gl/program_ops.h"

#include "platform/gl/gl_headers.h"

namespace vesk::gl {
namespace {

// Types without an entry, such as GL_SAMPLER_CUBE, become Unsupported: the uniform is still
// listed, but the type-driven setters ignore it.
UniformType FromGl(GLenum type) {
  switch (type) {
    case GL_FLOAT: return UniformType::Float;
    case GL_FLOAT_VEC2: return UniformType::Vec2;
    case GL_FLOAT_VEC3: return UniformType::Vec3;
    case GL_FLOAT_VEC4: return UniformType::Vec4;
    case GL_INT: return UniformType::Int;
    case GL_INT_VEC2: return UniformType::IVec2;
    case GL_INT_VEC3: return UniformType::IVec3;
    case GL_INT_VEC4: return UniformType::IVec4;
    case GL_BOOL: return UniformType::Bool;
    case GL_FLOAT_MAT3: return UniformType::Mat3;
    case GL_FLOAT_MAT4: return UniformType::Mat4;
    case GL_SAMPLER_2D: return UniformType::Sampler2D;
    default: return UniformType::Unsupported;
  }
}

// The length GL reports counts the terminating null, so the loop strips it along with trailing
// newlines and spaces: "bad\n" arrives with length 5 and leaves "bad".
std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) {
    if (isProgram) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

Shader Compile(GLenum stage, std::string_view source, std::string& error) {
  Shader shader = Shader::Create(stage);
  const char* text = source.data();
  // The length is passed explicitly because a string_view need not end in a null.
  const GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader.id(), 1, &text, &length);
  glCompileShader(shader.id());
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.id(), GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + ": " + InfoLog(shader.id(), false);
    return {};
  }
  return shader;
}

}  // namespace

std::optional<BuiltProgram> BuildProgram(std::string_view vertexSource, std::string_view fragmentSource,
                                         std::span<const AttributeBinding> attributes, std::string& error,
                                         std::span<const char* const> captureVaryings) {
  Shader vertex = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vertex) return std::nullopt;
  Shader fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fragment) return std::nullopt;

  BuiltProgram built{Program::Create(), {}};
  const GLuint id = built.program.id();
  // Attribute locations and feedback varyings take effect only at the next link, so both are set
  // before glLinkProgram.
  for (const auto& a : attributes) glBindAttribLocation(id, a.location, a.name);
  glAttachShader(id, vertex.id());
  glAttachShader(id, fragment.id());
  if (!captureVaryings.empty()) {
    glTransformFeedbackVaryings(id, static_cast<GLsizei>(captureVaryings.size()), captureVaryings.data(),
                                GL_INTERLEAVED_ATTRIBS);
  }
  glLinkProgram(id);
  // A shader deleted while still attached lives on with the program. Detaching before the status
  // check covers both outcomes.
  glDetachShader(id, vertex.id());
  glDetachShader(id, fragment.id());
  GLint ok = GL_FALSE;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = "link: " + InfoLog(id, true);
    return std::nullopt;
  }

  GLint count = 0, maxLength = 0;
  glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
  // The maximum includes the terminator. The buffer is reused, so `length` decides where each name
  // ends.
  std::string name(maxLength > 0 ? maxLength : 1, '\0');
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(id, i, static_cast<GLsizei>(name.size()), &length, &size, &type, name.data());
    UniformInfo info;
    info.name.assign(name.data(), length);
    // GL reports an array as "lights[0]"; dropping three characters gives "lights", which still
    // resolves to the location of element 0.
    if (info.name.size() > 3 && info.name.ends_with("[0]")) info.name.resize(info.name.size() - 3);
    info.location = glGetUniformLocation(id, info.name.c_str());
    info.type = FromGl(type);
    info.arraySize = size;
    // Members of uniform blocks have location -1 and cannot be set individually, so they are
    // dropped.
    if (info.location >= 0) built.uniforms.push_back(std::move(info));
  }
  return built;
}

// `count` is in elements: a Vec3 with count 2 reads 6 floats, a Mat3 reads 9 per element. Integer
// types upload nothing here.
void SetUniformFloats(int location, UniformType type, const float* v, int count) {
  switch (type) {
    case UniformType::Float: glUniform1fv(location, count, v); break;
    case UniformType::Vec2: glUniform2fv(location, count, v); break;
    case UniformType::Vec3: glUniform3fv(location, count, v); break;
    case UniformType::Vec4: glUniform4fv(location, count, v); break;
    case UniformType::Mat3: glUniformMatrix3fv(location, count, GL_FALSE, v); break;
    case UniformType::Mat4: glUniformMatrix4fv(location, count, GL_FALSE, v); break;
    default: break;
  }
}

// A sampler's value is the index of its texture unit, so it uploads like a plain int. Float and
// matrix types upload nothing.
void SetUniformInts(int location, UniformType type, const int* v, int count) {
  switch (type) {
    case UniformType::Int:
    case UniformType::Bool:
    case UniformType::Sampler2D: glUniform1iv(location, count, v); break;
    case UniformType::IVec2: glUniform2iv(location, count, v); break;
    case UniformType::IVec3: glUniform3iv(location, count, v); break;
    case UniformType::IVec4: glUniform4iv(location, count, v); break;
    default: break;
  }
}

void SetUniformMatrix4(int location, const float* m, int count) {
  glUniformMatrix4fv(location, count, GL_FALSE, m);
}

}  // namespace vesk::gl
