// Takes the host's person mask over as it is. The person's coverage (red x alpha, so
// grey masks and masks that carry it in alpha both work; for an opaque grey mask this is
// the mask itself) goes to red, green and blue, with alpha 1, the layout every reader of
// the prepared mask expects.
uniform sampler2D _MainTex;

#pass Copy
#vertex uv
#fragment
in vec2 uv;
out vec4 fragColor;
void main() {
  vec4 m = texture(_MainTex, uv);
  float coverage = m.r * m.a;
  fragColor = vec4(coverage, coverage, coverage, 1.0);
}
