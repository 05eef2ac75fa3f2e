#pragma once

namespace vesk {

class RenderTexture;
class Texture;

// Whether a copy of `source` into `dest` can move the bytes without a shader: `source` is
// another render target of the same size and format. Such a copy is a framebuffer blit,
// several times cheaper than drawing a quad on a software renderer.
bool CopiesWithoutShader(const Texture* source, const RenderTexture* dest);

namespace detail {

// `dest` becomes `source` exactly: a framebuffer blit when CopiesWithoutShader, else the
// plain copy quad. Afterwards `dest` is bound for drawing, as after a blit.
void CopyTexture(Texture* source, RenderTexture* dest);

}  // namespace detail
}  // namespace vesk
