// DeforamtionMaterial: face reshaping by moving the 281 vertices of the warp mesh; the
// vertex stage and its displacement fields are in DeformationVertex.glsl. The person mask
// is drawn with the same mesh and the same numbers ("_Mode" 1 only names that material),
// so it follows the picture exactly. With every float at 0 the displacement is exactly 0
// and the picture is copied.
#keywords DEFORMATION_PARAS_IN_TEXTURE

uniform sampler2D _MainTex;
uniform sampler2D _MaskTex;
uniform sampler2D _MaskTex2;
uniform sampler2D _MaskTex3;
uniform sampler2D _PersonMaskTex;  // the passes into two targets

// The warp mesh.
#pass
#vertex
#include "VeskEditEngine/IDPhoto/Include/DeformationVertex.glsl"

#fragment
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }

// The picture around the mesh's outer ring, which never moves: a plain copy through the
// surround mesh (warp_surround.h), so the vertex stage above runs for the face only.
#pass
#vertex uv

#fragment
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }

// The two passes above drawing the picture and the person mask ("_PersonMaskTex") at
// once, into a set of two targets (location 0 the picture, 1 the mask): both are sampled
// at the same undistorted coordinate, so they warp alike, and the mesh is rasterised
// once for both. Picture, mask and both targets have one size.
#pass
#vertex
#include "VeskEditEngine/IDPhoto/Include/DeformationVertex.glsl"

#fragment
in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 maskColor;
void main() {
  fragColor = texture(_MainTex, uv);
  maskColor = texture(_PersonMaskTex, uv);
}

// Around the ring every pixel shows its own texel: fetched, not filtered, which is the
// same value at a fraction of the cost.
#pass
#vertex uv

#fragment
in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 maskColor;
void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  fragColor = texelFetch(_MainTex, texel, 0);
  maskColor = texelFetch(_PersonMaskTex, texel, 0);
}
