// The plain copy behind Graphics::Blit without a material: samples _MainTex through
// its offset and scale.
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;

#pass Copy
#vertex
out vec2 uv;
void main() {
  uv = vesk_UV * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0);
}

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, uv);
}
