/*
 * Draws a mesh with a material: chooses the shader passes, sets the GL state and fills in the
 * uniforms. DrawMesh validates the pass and prepares the mesh, then DrawPass selects the variant
 * for the material's keywords and BindUniforms goes through that variant's uniforms by role.
 * Property values come from Sources, which layers the draw's block over the material over the
 * shader's defaults. BindMaterialUniforms offers the uniform step alone, without a block or a
 * draw. Uniform uploads share file-level scratch buffers, so these functions must not run on
 * several threads at once.
 */
#include "platform/graphics/draw_call.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/gl/draw_ops.h"
#include "platform/gl/program_ops.h"
#include "platform/gl/state.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/shader_source.h"
#include "platform/graphics/shader_variant.h"
#include "platform/log/log.h"

namespace vesk::detail {
namespace {

int Components(gl::UniformType t) {
  switch (t) {
    case gl::UniformType::Vec2: case gl::UniformType::IVec2: return 2;
    case gl::UniformType::Vec3: case gl::UniformType::IVec3: return 3;
    case gl::UniformType::Vec4: case gl::UniformType::IVec4: return 4;
    case gl::UniformType::Mat3: return 9;
    case gl::UniformType::Mat4: return 16;
    // Float, Int and Bool have one component.
    default: return 1;
  }
}

bool IsIntType(gl::UniformType t) {
  // Bool counts as an integer, so it is uploaded through the int path.
  return t == gl::UniformType::Int || t == gl::UniformType::IVec2 || t == gl::UniformType::IVec3 ||
         t == gl::UniformType::IVec4 || t == gl::UniformType::Bool;
}

// Scratch space for uniform uploads, reused across draws.
std::vector<float> scratch;
std::vector<int> intScratch;

float* Scratch(size_t n) {
  if (scratch.size() < n) scratch.resize(n);
  // Clears just the n values in use, so elements the caller does not write are uploaded as zero
  // instead of leftovers from an earlier uniform. The pointer may dangle once a later call grows
  // the vector.
  std::fill_n(scratch.begin(), n, 0.0f);
  return scratch.data();
}

// Uploads `value` (or zeros when null) into a plain value uniform.
void UploadValue(const BoundUniform& u, const PropertyValue* value) {
  const int components = Components(u.type);
  const int count = u.arraySize;
  // Room for the whole array: a Vec3 array of 4 takes 12 floats.
  float* out = Scratch(static_cast<size_t>(components) * count);
  if (value != nullptr) {
    if (auto* f = std::get_if<float>(value)) {
      // A scalar fills only the first component: 2 given to a Vec3 uniform arrives as (2, 0, 0).
      out[0] = *f;
    } else if (auto* i = std::get_if<int>(value)) {
      out[0] = static_cast<float>(*i);
    } else if (auto* v = std::get_if<Vector4>(value)) {
      const float q[4] = {v->x, v->y, v->z, v->w};
      // Extra components are cut off, and in an array uniform only the first element is set.
      std::copy_n(q, std::min(components, 4), out);
    } else if (auto* m = std::get_if<Matrix4x4>(value)) {
      // For another uniform type, Mat3 included, the matrix is ignored and zeros are uploaded.
      if (u.type == gl::UniformType::Mat4) std::copy(m->m.begin(), m->m.end(), out);
    } else if (auto* fa = std::get_if<std::vector<float>>(value)) {
      // Only scalar uniforms take a float array. A longer one is cut to the uniform's size; a
      // shorter one leaves zeros at the end.
      if (components == 1) std::copy_n(fa->begin(), std::min<size_t>(fa->size(), count), out);
    } else if (auto* va = std::get_if<std::vector<Vector4>>(value)) {
      const size_t n = std::min<size_t>(va->size(), count);
      for (size_t k = 0; k < n && components <= 4; ++k) {
        const Vector4& e = (*va)[k];
        const float q[4] = {e.x, e.y, e.z, e.w};
        // Elements are packed without padding: for Vec3, element 2 starts at float 6 and each w is
        // dropped.
        std::copy_n(q, components, out + k * components);
      }
    }
  }
  if (IsIntType(u.type)) {
    const size_t n = static_cast<size_t>(components) * count;
    if (intScratch.size() < n) intScratch.resize(n);
    // The conversion truncates towards zero, so 2.9 becomes 2.
    for (size_t k = 0; k < n; ++k) intScratch[k] = static_cast<int>(out[k]);
    gl::SetUniformInts(u.location, u.type, intScratch.data(), count);
  } else {
    gl::SetUniformFloats(u.location, u.type, out, count);
  }
}

// Holds pointers and a reference, not copies, so the sheets must outlive it; it is built on the
// stack for one call.
struct Sources {
  const PropertySheet* block;
  const PropertySheet& material;
  const PropertySheet* defaults;
  // The first sheet that has the id decides. The block and the defaults may be null.
  const PropertyValue* Find(int id) const {
    if (block)
      if (const PropertyValue* v = block->Find(id)) return v;
    if (const PropertyValue* v = material.Find(id)) return v;
    return defaults ? defaults->Find(id) : nullptr;
  }
  Texture* FindTexture(int id) const {
    const PropertyValue* v = Find(id);
    auto* t = v ? std::get_if<WeakRef<Texture>>(v) : nullptr;
    // Null when the chosen value is not a texture or its texture was destroyed; lower layers are
    // not tried in that case.
    return t ? t->get() : nullptr;
  }
};

void BindUniforms(const ShaderVariant& variant, const Sources& sources, const Matrix4x4& model,
                  const Matrix4x4& viewProjection) {
  for (const BoundUniform& u : variant.uniforms()) {
    switch (u.role) {
      case UniformRole::MatrixMVP: {
        // The model matrix is applied first, then the view-projection.
        const Matrix4x4 mvp = viewProjection * model;
        gl::SetUniformMatrix4(u.location, mvp.m.data(), 1);
        break;
      }
      case UniformRole::MatrixVP: gl::SetUniformMatrix4(u.location, viewProjection.m.data(), 1); break;
      case UniformRole::ObjectToWorld: gl::SetUniformMatrix4(u.location, model.m.data(), 1); break;
      case UniformRole::Sampler: {
        Texture* t = sources.FindTexture(u.propertyId);
        // Binding 0 when there is no texture keeps the shader from sampling one left on this unit
        // by an earlier draw.
        gl::state::BindTexture(u.unit, t ? t->nativeTextureId() : 0);
        break;
      }
      case UniformRole::TexelSize: {
        Texture* t = sources.FindTexture(u.textureId);
        // A 256 by 128 texture gives (1/256, 1/128, 256, 128); without a texture all four are
        // zero, which avoids dividing by a missing size.
        const float v[4] = {t ? 1.0f / t->width() : 0.0f, t ? 1.0f / t->height() : 0.0f,
                            t ? static_cast<float>(t->width()) : 0.0f, t ? static_cast<float>(t->height()) : 0.0f};
        gl::SetUniformFloats(u.location, u.type, v, 1);
        break;
      }
      case UniformRole::TextureST: {
        const PropertyValue* v = sources.Find(u.propertyId);
        const Vector4* st = v ? std::get_if<Vector4>(v) : nullptr;
        // Without a Vector4 under this id the uniform gets (1, 1, 0, 0).
        const float q[4] = {st ? st->x : 1.0f, st ? st->y : 1.0f, st ? st->z : 0.0f, st ? st->w : 0.0f};
        gl::SetUniformFloats(u.location, u.type, q, 1);
        break;
      }
      // A missing value is uploaded as zeros, not left out, because a GL program keeps its uniform
      // values from one draw to the next.
      case UniformRole::Value: UploadValue(u, sources.Find(u.propertyId)); break;
    }
  }
}

void DrawPass(Shader& shader, int pass, Material& material, const Sources& sources, const Matrix4x4& model,
              const Matrix4x4& viewProjection, int indexCount) {
  const ShaderVariant* variant = shader.Variant(pass, material.keywordMask());
  // Without a variant this pass is left out; DrawMesh still goes on to the others.
  if (variant == nullptr) return;
  const ShaderPassSource& state = shader.pass(pass);
  // Has to come before BindUniforms, as uniform uploads go to the program in use.
  gl::state::UseProgram(variant->program());
  gl::state::SetBlend(state.blend);
  gl::state::SetColorMask(state.colorMask);
  gl::state::SetCull(state.cull);
  BindUniforms(*variant, sources, model, viewProjection);
  gl::DrawTriangles(indexCount);
}

}  // namespace

void BindMaterialUniforms(const ShaderVariant& variant, Material& material, const Matrix4x4& objectToWorld,
                          const Matrix4x4& viewProjection) {
  const Shader* shader = material.shader().get();
  // If the shader is gone, only the material's own properties supply values.
  const Sources sources{nullptr, material.properties(), shader ? &shader->defaults() : nullptr};
  gl::state::UseProgram(variant.program());
  BindUniforms(variant, sources, objectToWorld, viewProjection);
}

void DrawMesh(Mesh& mesh, const Matrix4x4& objectToWorld, const Matrix4x4& viewProjection, Material& material,
              int pass, const PropertySheet* block) {
  Shader* shader = material.shader().get();
  if (shader == nullptr) return;
  // Negative values get through, as they select all passes.
  if (pass >= shader->passCount()) {
    // Once per shader and pass: a recorded list replays every frame.
    static std::set<std::pair<const Shader*, int>> reported;
    // insert reports whether the pair is new, so repeats return here without logging.
    if (!reported.insert({shader, pass}).second) return;
    log::warning("Material '" + material.name + "': shader '" + shader->name() + "' has no pass " +
                 std::to_string(pass));
    return;
  }
  const int indexCount = mesh.PrepareDraw();
  if (indexCount == 0) return;
  // An empty block is treated as none, which spares a lookup in it for every uniform.
  const Sources sources{block && !block->empty() ? block : nullptr, material.properties(), &shader->defaults()};
  // With 3 passes, -1 runs 0 to 2 and 1 runs only pass 1. A shader without passes gives last = -1,
  // so the loop does not run.
  const int first = pass < 0 ? 0 : pass;
  const int last = pass < 0 ? shader->passCount() - 1 : pass;
  for (int p = first; p <= last; ++p) {
    DrawPass(*shader, p, material, sources, objectToWorld, viewProjection, indexCount);
  }
}

}  // namespace vesk::detail

