// One brush stamp in a flat colour. The stamp image gives the shape in its alpha (the soft
// stamp: a solid core fading to nothing at its rim); the stamp covers the target with
// _TintColor by that coverage times _Intensity. Overlapping stamps build up towards the
// full colour, so a stroke is solid in its middle and keeps the soft rim at its sides.
// Alpha collects the coverage, so a target that starts transparent records where it was
// painted.
//
//   _MainTex     the stamp image; its alpha is the coverage
//   _TintColor   the colour painted (its alpha scales the coverage)
//   _Intensity   0 paints nothing, 1 the full stamp
#property _TintColor 1 1 1 1
#property _Intensity 1

uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform float _Intensity;

#pass Stamp
#blend SrcAlpha OneMinusSrcAlpha, One OneMinusSrcAlpha
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  float coverage = texture(_MainTex, uv).a * _TintColor.a * clamp(_Intensity, 0.0, 1.0);
  fragColor = vec4(_TintColor.rgb, coverage);
}
