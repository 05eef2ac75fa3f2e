// facaeMaskMaterial: draws _MainTex onto a mesh through the mesh's texture coordinates.
// The face meshes carry the canonical face layout, so a mask image authored in it lands
// on every face; the same shader places the three panels side by side on a unit quad.
uniform sampler2D _MainTex;

#pass Mask
#vertex
out vec2 uv;
void main() {
  uv = vesk_UV;
  gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0);
}

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, uv);
}
