// The debug frame-rate readout: its texture laid over the screen by its alpha.
uniform sampler2D _MainTex;

#pass Overlay
#blend SrcAlpha OneMinusSrcAlpha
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
