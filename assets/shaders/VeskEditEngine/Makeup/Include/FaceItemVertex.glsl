// The vertex stage of every makeup item drawn through the face mesh: the mesh's canonical
// face coordinates ("faceUV", where the style textures live) and the picture coordinates
// under the vertex ("pictureUV", where the original picture and the face mask are read).
#ifndef VESK_INCLUDE_MAKEUP_FACE_ITEM_VERTEX
#define VESK_INCLUDE_MAKEUP_FACE_ITEM_VERTEX

out vec2 faceUV;
out vec2 pictureUV;
void main() {
  vec4 clip = vesk_MatrixMVP * vec4(vesk_Position, 1.0);
  gl_Position = clip;
  faceUV = vesk_UV;
  pictureUV = clip.xy / clip.w * 0.5 + 0.5;
}

#endif
