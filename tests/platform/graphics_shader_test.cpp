/*
 * Builds small shaders from text, draws them into tiny render targets and compares the pixels read
 * back, so parsing, variants, property lookup and render state are checked by their visible
 * effect. Several tests go from FragmentShader to a Material to BlitColor; those that need earlier
 * contents or a particular sequence of passes keep a RenderTexture of their own. Errors are
 * checked through a LogCapture that must exist before the step that logs. The active render target
 * is shared state, so tests that call Graphics::Blit set it back to null before their target is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "platform/gl/objects.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/texture_2d.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using test::GlTest;
using test::PixelAt;

// Hands the mesh coordinates to the fragment stage as uv. The vesk_ names are not declared here,
// so they must come from the engine's own part of the shader.
constexpr const char* kVertex = R"(
#vertex
out vec2 uv;
void main() { uv = vesk_UV; gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0); }
)";

// The head goes in front of #vertex, where directives such as #keywords and #property belong and
// where a uniform is visible to the fragment body. The body only has to supply main and write
// fragColor. A malformed text gives a null shader.
std::shared_ptr<Shader> FragmentShader(const std::string& name, const std::string& head, const std::string& body) {
  return Shader::FromSource(name, head + kVertex + "#fragment\nin vec2 uv;\nout vec4 fragColor;\n" + body);
}

// Returns pixel (1, 1) of a 4 x 4 target. Its centre lies at u = 1.5 / 4 = 0.375, left of the
// middle, which the texture tests below rely on to tell scaled from unscaled coordinates.
Color32 BlitColor(Material& material, Texture* source = nullptr, int pass = -1) {
  RenderTexture target(4, 4);
  Graphics::Blit(source, &target, &material, pass);
  RenderTexture::SetActive(nullptr);
  return PixelAt(test::ReadBack(target), 1, 1);
}

// A malformed text gives a null shader and a log line. No fixture is used, since the refusal
// happens while parsing, before any GL object is needed.
TEST(ShaderSource, MalformedFilesAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"uniform vec4 a;\n", "no #vertex / #fragment stages"},
      {"#vertex\nvoid main(){}\n", "needs both #vertex and #fragment"},
      {"#vertex\n#fragment\n#vertex\n", "line 3: second #vertex"},
      {"#blend SrcAlpha Nothing\n#vertex\n#fragment\n", "line 1: unknown blend factor"},
      {"#property _X one\n#vertex\n#fragment\n", "line 1: #property value 'one' is not a number"},
      {"#keywords 9LIVES\n#vertex\n#fragment\n", "line 1: bad keyword"},
      {"#colormask RGBX\n#vertex\n#fragment\n", "#colormask takes"},
      {"#vertex quad\n#fragment\n", "line 1: #vertex takes nothing, uv or uv_st"},
      {"#vertex uv\nvoid main(){}\n#fragment\n", "line 2: a built-in vertex stage (#vertex uv) takes no code"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so a message logged by an earlier one cannot satisfy this
    // check.
    test::LogCapture log;
    EXPECT_EQ(Shader::FromSource("Bad", c.text), nullptr) << c.text;
    EXPECT_TRUE(log.contains(c.message)) << c.text << " logged: " << (log.texts().empty() ? "" : log.texts()[0]);
  }
}

// Counts live GL programs to show that a variant is compiled when first drawn and then reused.
TEST_F(GlTest, KeywordsSelectCachedVariants) {
  auto shader = FragmentShader("Test/Keywords", "#keywords RED GREEN\n", R"(
void main() {
#if defined(RED)
  fragColor = vec4(1.0, 0.0, 0.0, 1.0);
#elif defined(GREEN)
  fragColor = vec4(0.0, 1.0, 0.0, 1.0);
#else
  fragColor = vec4(0.0, 0.0, 1.0, 1.0);
#endif
}
)");
  ASSERT_NE(shader, nullptr);
  Material plain(shader), red(shader), green(shader), unknown(shader);
  red.EnableKeyword("RED");
  green.EnableKeyword("GREEN");
  unknown.EnableKeyword("NOT_IN_THIS_SHADER");  // ignored: same variant as plain
  BlitColor(plain);  // the copy program and the base variant exist from here on
  // The count is taken after the first draw, which has already created the copy program and the
  // variant without keywords. Taken earlier, those would be mixed into the difference below.
  const int programs = gl::LiveObjects().programs;

  EXPECT_EQ(BlitColor(red), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(BlitColor(green), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(BlitColor(unknown), (Color32{0, 0, 255, 255}));
  // One new program each for RED and GREEN. The unknown keyword adds none, because it resolves to
  // the variant that plain has already built.
  EXPECT_EQ(gl::LiveObjects().programs, programs + 2);
  red.DisableKeyword("RED");
  // With the keyword off, the material falls back to the base variant and draws blue again.
  EXPECT_EQ(BlitColor(red), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(gl::LiveObjects().programs, programs + 2);  // compiled once, kept
}

// GLSL errors show up at the first draw, not in FromSource, which checks only the structure of the
// file. A failed variant has to be remembered, or each later draw would compile and log it again.
TEST_F(GlTest, CompileErrorIsLoggedOnceAndTheDrawSkipped) {
  auto broken = FragmentShader("Test/Broken", "", "void main() { fragColor = undefinedThing; }\n");
  ASSERT_NE(broken, nullptr);  // the file itself is well formed
  Material material(broken);
  RenderTexture target(4, 4);
  auto white = test::SolidMaterial({1, 1, 1, 1});
  // Paints the target white first, so a skipped draw can be told from one that wrote black or
  // garbage.
  Graphics::Blit(nullptr, &target, white.get());

  test::LogCapture log;
  Graphics::Blit(nullptr, &target, &material);
  Graphics::Blit(nullptr, &target, &material);
  RenderTexture::SetActive(nullptr);
  // Two draws, one message. The ASSERT also protects the indexing on the next line.
  ASSERT_EQ(log.count("does not compile"), 1u);
  const std::string line = log.texts()[0];
  EXPECT_NE(line.find("Shader 'Test/Broken' pass 0"), std::string::npos) << line;
  EXPECT_NE(line.find("fragment: "), std::string::npos) << line;
  EXPECT_NE(line.find("undefinedThing"), std::string::npos) << line;
  EXPECT_EQ(PixelAt(test::ReadBack(target), 0, 0), (Color32{255, 255, 255, 255}));  // untouched
}

// Walks through the three sources of a value from weakest to strongest: the #property default
// draws green, a value set on the material draws red, and a block passed with the draw gives blue.
TEST_F(GlTest, ValuesComeFromBlockThenMaterialThenDefaults) {
  auto shader = FragmentShader("Test/Defaults", "#property _Color 0 1 0 1\nuniform vec4 _Color;\n",
                               "void main() { fragColor = _Color; }\n");
  Material material(shader);
  EXPECT_EQ(BlitColor(material), (Color32{0, 255, 0, 255}));
  // Reading a property that was never set gives the shader's default, not zero.
  EXPECT_EQ(material.GetColor("_Color"), (Color{0, 1, 0, 1}));
  material.SetColor("_Color", {1, 0, 0, 1});
  EXPECT_EQ(BlitColor(material), (Color32{255, 0, 0, 255}));

  MaterialPropertyBlock block;
  block.SetColor("_Color", {0, 0, 1, 1});
  auto quad = Mesh::CreateQuad();
  RenderTexture target(4, 4);
  CommandBuffer commands;
  commands.SetRenderTarget(&target);
  // The block goes with this one draw. Its blue wins over the red set on the material, which still
  // reads red afterwards.
  commands.DrawMesh(quad.get(), Matrix4x4::Scale({2, 2, 1}), &material, 0, 0, &block);
  Graphics::ExecuteCommandBuffer(commands);
  EXPECT_EQ(PixelAt(test::ReadBack(target), 2, 2), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(material.GetColor("_Color"), (Color{1, 0, 0, 1}));  // the block changes no material
}

TEST_F(GlTest, UniformArraysTakeWhatWasSet) {
  // Room for the reshaping tables: a few hundred 4-vectors.
  auto shader = FragmentShader("Test/Arrays", "uniform vec4 _Points[300];\nuniform float _Weights[4];\n",
                               "void main() { fragColor = _Points[0] + _Points[299] + vec4(0.0, 0.0, _Weights[3], 0.0); }\n");
  Material material(shader);
  std::vector<Vector4> points(300);
  // Only the first and last elements are filled, so the sum comes out right only if the array
  // arrives at its full length. Expected bytes: 0.25 * 255 = 63.75, 0.5 * 255 = 127.5 and 0.75 *
  // 255 = 191.25, each allowed one step of rounding.
  points[0] = {0.25f, 0, 0, 0};
  points[299] = {0, 0.5f, 0, 1};
  material.SetVectorArray("_Points", points);
  const float weights[] = {0, 0, 0, 0.75f};
  material.SetFloatArray("_Weights", weights);
  const Color32 c = BlitColor(material);
  EXPECT_NEAR(c.r, 64, 1);
  EXPECT_NEAR(c.g, 128, 1);
  EXPECT_NEAR(c.b, 191, 1);

  // If the tail were left alone, _Points[299] would keep its green of 0.5 and this would read 128.
  material.SetVectorArray("_Points", std::vector<Vector4>{{0, 0, 0, 1}});  // shorter: the rest is zero
  EXPECT_EQ(BlitColor(material).g, 0);
}

TEST_F(GlTest, TextureOffsetScaleAndTexelSize) {
  Texture2D halves(4, 1);
  halves.SetFilterMode(FilterMode::Point);
  // Two red texels on the left, two green on the right. Point filtering keeps the border between
  // them sharp.
  for (int x = 0; x < 4; ++x) halves.SetPixel(x, 0, x < 2 ? Color{1, 0, 0, 1} : Color{0, 1, 0, 1});
  halves.Apply();
  Material copy(Shader::Find("Hidden/BlitCopy"));
  ASSERT_NE(copy.shader(), nullptr);
  copy.SetMainTextureScale({0.5f, 1});
  copy.SetMainTextureOffset({0.5f, 0});
  // Scale and offset share one vector: scale in x and y, offset in z and w.
  EXPECT_EQ(copy.GetVector("_MainTex_ST"), (Vector4{0.5f, 1, 0.5f, 0}));
  // The sampled pixel has u = 0.375, which becomes 0.375 * 0.5 + 0.5 = 0.6875 and lands in texel
  // 2, a green one.
  EXPECT_EQ(BlitColor(copy, &halves), (Color32{0, 255, 0, 255}));  // only the right half shows

  auto sizes = FragmentShader("Test/TexelSize", "uniform sampler2D _MainTex;\nuniform vec4 _MainTex_TexelSize;\n",
                              "void main() { fragColor = vec4(_MainTex_TexelSize.x, _MainTex_TexelSize.z / 8.0, 0.0, 1.0); }\n");
  Material texel(sizes);
  const Color32 c = BlitColor(texel, &halves);
  EXPECT_NEAR(c.r, 64, 1);   // 1 / 4
  EXPECT_NEAR(c.g, 128, 1);  // 4 / 8
  // True for a uniform the shader declares, although the test never sets it on the material.
  EXPECT_TRUE(texel.HasProperty("_MainTex_TexelSize"));
  EXPECT_FALSE(texel.HasProperty("_Missing"));
}

TEST_F(GlTest, BuiltInVertexStagesPassTheTextureCoordinatesOn) {
  Texture2D halves(4, 1);
  halves.SetFilterMode(FilterMode::Point);
  for (int x = 0; x < 4; ++x) halves.SetPixel(x, 0, x < 2 ? Color{1, 0, 0, 1} : Color{0, 1, 0, 1});
  halves.Apply();
  // Shared by both shaders and free of any scale or offset, so a difference in colour can only
  // come from the vertex stage.
  const char* fragment = "#fragment\nin vec2 uv;\nout vec4 fragColor;\nuniform sampler2D _MainTex;\n"
                         "void main() { fragColor = texture(_MainTex, uv); }\n";
  // uv_st declares the scale and offset itself when the file does not.
  Material scaled(Shader::FromSource("Test/UvSt", std::string("#vertex uv_st\n") + fragment));
  // The leading comment line also shows that #vertex need not be the first line of a file.
  Material plain(Shader::FromSource("Test/Uv", std::string("// texture coordinates as they are\n#vertex uv\n") + fragment));
  ASSERT_NE(scaled.shader(), nullptr);
  ASSERT_NE(plain.shader(), nullptr);
  for (Material* m : {&scaled, &plain}) {
    m->SetMainTextureScale({0.5f, 1});
    m->SetMainTextureOffset({0.5f, 0});
  }
  // With uv_st, u = 0.375 turns into 0.6875 and hits green; with uv it stays 0.375 and hits red,
  // even though both materials carry the same scale and offset.
  EXPECT_EQ(BlitColor(scaled, &halves), (Color32{0, 255, 0, 255}));  // only the right half shows
  EXPECT_EQ(BlitColor(plain, &halves), (Color32{255, 0, 0, 255}));   // the left pixel, unscaled
}

TEST_F(GlTest, PassRenderStateBlendsAndMasks) {
  // The uniform stands before the first #pass, outside the passes, while #blend and #colormask
  // follow a #pass line and belong to that pass alone.
  auto shader = Shader::FromSource("Test/States", std::string(R"(
uniform vec4 _Color;
#pass Add
#blend One One
)") + kVertex + R"(
#fragment
out vec4 fragColor;
void main() { fragColor = _Color; }
#pass RedOnly
#colormask R
)" + kVertex + R"(
#fragment
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->passCount(), 2);
  EXPECT_EQ(shader->FindPass("RedOnly"), 1);
  Material material(shader);
  material.SetColor("_Color", {0.25f, 0, 0, 0});
  RenderTexture target(4, 4);
  auto black = test::SolidMaterial({0, 0, 0, 1});
  Graphics::Blit(nullptr, &target, black.get());
  // Drawn twice because addition shows only on repetition: 0 + 0.25 + 0.25 = 0.5, about 128.
  // Without blending the second draw would leave 64.
  Graphics::Blit(nullptr, &target, &material, 0);
  Graphics::Blit(nullptr, &target, &material, 0);
  EXPECT_NEAR(PixelAt(test::ReadBack(target), 0, 0).r, 128, 1);
  // The pass outputs white, but only red may be written. Green and blue stay 0, and alpha stays at
  // the 255 of the black fill, as the additive draws added an alpha of 0.
  Graphics::Blit(nullptr, &target, &material, 1);
  EXPECT_EQ(PixelAt(test::ReadBack(target), 0, 0), (Color32{255, 0, 0, 255}));

  test::LogCapture log;
  // A pass index past the end is reported in the log.
  Graphics::Blit(nullptr, &target, &material, 5);
  EXPECT_TRUE(log.contains("has no pass 5"));
  RenderTexture::SetActive(nullptr);
}

TEST_F(GlTest, FindLoadsBuiltInShadersOnce) {
  auto a = Shader::Find("Hidden/BlitCopy");
  ASSERT_NE(a, nullptr);
  // Compares pointers: the second lookup must return the same shader object, not an equal copy.
  EXPECT_EQ(Shader::Find("Hidden/BlitCopy"), a);
  test::LogCapture log;
  EXPECT_EQ(Shader::Find("Hidden/NoSuchShader"), nullptr);
  // A failed lookup is remembered as well, so asking again adds no second message.
  EXPECT_EQ(Shader::Find("Hidden/NoSuchShader"), nullptr);
  EXPECT_EQ(log.count("Shader 'Hidden/NoSuchShader' not found"), 1u);
  Material orphan(nullptr);  // draws nothing, breaks nothing
  RenderTexture target(2, 2);
  Graphics::Blit(nullptr, &target, &orphan);
  RenderTexture::SetActive(nullptr);
}

}  // namespace
}  // namespace vesk
