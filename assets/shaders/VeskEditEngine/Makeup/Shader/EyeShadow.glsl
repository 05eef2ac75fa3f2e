// Eye shadow: a soft multiply of the style's shadow colour over the lids and the crease,
// with a faint sheen on the lid's lit part; never over the eye itself (panel 3 blue).
//   _MainTex  shadow colour (rgb) and its spread (alpha) in the item's region
uniform sampler2D _MainTex;
uniform sampler2D _OrgTex;
uniform vec4 _OrgTex_TexelSize;
uniform sampler2D _MaskTex;
uniform vec4 _MaskTex_TexelSize;
uniform vec4 _ClipRect;
uniform float _MakeupOpacity;
uniform int _Mode;

#pass EyeShadow
#blend SrcAlpha OneMinusSrcAlpha, Zero One
#vertex
out vec2 faceUV;
out vec2 pictureUV;
void main() {
  vec4 clip = vesk_MatrixMVP * vec4(vesk_Position, 1.0);
  gl_Position = clip;
  faceUV = vesk_UV;
  pictureUV = clip.xy / clip.w * 0.5 + 0.5;
}

#fragment
in vec2 faceUV;
in vec2 pictureUV;
out vec4 fragColor;

const vec3 kLuma = vec3(0.299, 0.587, 0.114);

vec4 Mask(int panel, vec2 p) {
  float panelWidth = _MaskTex_TexelSize.z / 3.0;
  if (panelWidth < 1.0) return vec4(0.0);
  float x = clamp(p.x * panelWidth, 0.5, panelWidth - 0.5) + float(panel) * panelWidth;
  return texture(_MaskTex, vec2(x * _MaskTex_TexelSize.x, clamp(p.y, 0.0, 1.0)));
}

// The style's texture at this point of the face; transparent outside the item's region.
vec4 Item() {
  vec2 itemUV = (faceUV - _ClipRect.xy) * _ClipRect.zw;
  vec2 inside = step(vec2(0.0), itemUV) * step(itemUV, vec2(1.0));
  vec4 t = texture(_MainTex, itemUV);
  t.a *= inside.x * inside.y;
  return t;
}

vec3 Org() {
  vec2 size = _OrgTex_TexelSize.zw;
  return texelFetch(_OrgTex, clamp(ivec2(pictureUV * size), ivec2(0), ivec2(size) - 1), 0).rgb;
}

float Strength() { return clamp(_MakeupOpacity, 0.0, 1.0); }

// The eye's openness on this side of the face (landmark 0's eye at low u).
float Openness(vec4 dynamicStrength) { return faceUV.x < 0.5 ? dynamicStrength.x : dynamicStrength.y; }

void main() {
  vec4 t = Item();
  vec3 org = Org();
  float y = dot(org, kLuma);
  vec3 colour = org * mix(vec3(1.0), t.rgb * 1.15, 0.85) + vec3(0.06) * smoothstep(0.45, 0.8, y);
  float eyes = Mask(2, pictureUV).b;
  fragColor = vec4(clamp(colour, 0.0, 1.0), t.a * Strength() * (1.0 - smoothstep(0.1, 0.5, eyes)));
}
