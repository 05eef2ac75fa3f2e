// The debug frame-rate readout: its texture laid over the screen by its alpha.
uniform sampler2D _MainTex;

#pass Overlay
#blend SrcAlpha OneMinusSrcAlpha
#vertex uv

#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, uv);
}
