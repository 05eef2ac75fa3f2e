// The vertex stage of a pass drawn through a face mesh over the picture: `faceUV` is the
// mesh's canonical face coordinate, `pictureUV` where the vertex lands in the picture
// (0..1), so the fragment stage can read the picture under the face. Include it right
// after `#vertex`; the fragment stage declares `in vec2 faceUV; in vec2 pictureUV;`.
out vec2 faceUV;
out vec2 pictureUV;
void main() {
  vec4 clip = vesk_MatrixMVP * vec4(vesk_Position, 1.0);
  gl_Position = clip;
  faceUV = vesk_UV;
  pictureUV = clip.xy / clip.w * 0.5 + 0.5;
}
