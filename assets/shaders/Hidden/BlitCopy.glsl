// The plain copy behind Graphics::Blit without a material: samples _MainTex through
// its offset and scale.
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;

#pass Copy
#vertex uv_st

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, uv);
}
