// facaeMaskMaterial: draws _MainTex onto a mesh through the mesh's texture coordinates.
// The face meshes carry the canonical face layout, so a mask image authored in it lands
// on every face; the same shader places the three panels side by side on a unit quad.
uniform sampler2D _MainTex;

#pass Mask
#vertex uv

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, uv);
}
