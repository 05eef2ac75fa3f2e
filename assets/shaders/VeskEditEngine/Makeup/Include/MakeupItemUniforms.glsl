// The uniforms of a makeup item drawn through the face mesh, read by MakeupItem.glsl and
// FaceMaskPanels.glsl: the style texture and its region of the face, the picture without
// makeup, the three-panel face mask, the strength and the stage's mode.
#ifndef VESK_INCLUDE_MAKEUP_ITEM_UNIFORMS
#define VESK_INCLUDE_MAKEUP_ITEM_UNIFORMS
uniform sampler2D _MainTex;
uniform sampler2D _OrgTex;
uniform vec4 _OrgTex_TexelSize;
uniform sampler2D _MaskTex;
uniform vec4 _MaskTex_TexelSize;
uniform vec4 _ClipRect;
uniform float _MakeupOpacity;
uniform int _Mode;
#endif
