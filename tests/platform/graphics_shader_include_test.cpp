// Shader files that include helper files: resolution, refusals, and driver messages that
// still point at the right file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "graphics_test_util.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/shader_source.h"
#include "platform/resources/resources.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test::GlTest;
using test::PixelAt;

// The smallest valid pair of stages. It is appended to each snippet below, so a refusal must come
// from the snippet or a helper it includes, not from missing stages.
constexpr const char* kStages = "#vertex uv\n#fragment\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n";

// Each case must fail to parse and leave its message in error. The reader serves helpers from a
// map, so the test needs neither files nor a GL context.
TEST(ShaderInclude, BadIncludesRefuseTheShaderNamingFileAndLine) {
  std::map<std::string, std::string> files = {
      {"A.glsl", "// a\n#include \"B.glsl\"\n"},
      {"B.glsl", "#include \"A.glsl\"\n"},
      {"Self.glsl", "#include \"Self.glsl\"\n"},
      {"BadBlend.glsl", "#blend SrcAlpha Nothing\n"},
  };
  // Deep0 includes Deep1 and so on up to Deep9, which asks for a Deep10 that is not in the map.
  // The expected message is about depth, so the limit of 8 has to stop the chain before Deep10 is
  // looked up.
  for (int i = 0; i < 10; ++i) {
    files["Deep" + std::to_string(i) + ".glsl"] = "#include \"Deep" + std::to_string(i + 1) + ".glsl\"\n";
  }
  // An empty optional tells the parser that the helper does not exist, which is a different answer
  // from a helper with empty text.
  const detail::IncludeReader read = [&](std::string_view path) -> std::optional<std::string> {
    auto it = files.find(std::string(path));
    return it == files.end() ? std::nullopt : std::optional(it->second);
  };
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"// helpers\n#include \"Missing.glsl\"\n", "line 2: cannot include 'Missing.glsl'"},
      {"#include Helper.glsl\n", "line 1: #include needs a path in double quotes"},
      {"#include \"A.glsl\"\n", "'B.glsl' line 1: #include cycle: this shader -> 'A.glsl' -> 'B.glsl' -> 'A.glsl'"},
      {"#include \"Self.glsl\"\n", "'Self.glsl' line 1: #include cycle"},
      {"#include \"Deep0.glsl\"\n", "#include nested deeper than 8"},
      {"\n#include \"BadBlend.glsl\"\n", "'BadBlend.glsl' line 1: unknown blend factor"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(detail::ParseShaderSource(c.text + kStages, error, read)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
  // The same include with the reader argument left out must be refused too.
  std::string error;
  EXPECT_FALSE(detail::ParseShaderSource(std::string("#include \"A.glsl\"\n") + kStages, error))
      << "without a reader nothing can be included";
}

// Helper files come from the resource override folder, as in development.
class ShaderIncludeGl : public GlTest {
 protected:
  // The folder is emptied before writing, so helpers left behind by an interrupted run cannot be
  // picked up. The override is set last, once the files are there.
  void SetUp() override {
    GlTest::SetUp();
    root_ = fs::path(VESK_BINARY_DIR) / "test-tmp" / "shader_include";
    fs::remove_all(root_);
    Write("Tint.glsl",
          "// guarded, so a second include adds nothing\n#ifndef TEST_TINT\n#define TEST_TINT\n"
          "vec4 Tint(vec4 c) { return c * vec4(1.0, 0.5, 0.25, 1.0); }\n#endif\n");
    Write("Outer.glsl", "#include \"Test/Include/Tint.glsl\"\nvec4 Twice(vec4 c) { return Tint(Tint(c)); }\n");
    Write("Broken.glsl", "// fine\n// fine\nvec4 Broken() { return undefinedInHelper; }\n");
    Resources::SetOverrideDirectory(root_.string());
  }
  // The override is cleared before its folder is deleted, so resource lookups are not left
  // pointing at a missing directory.
  void TearDown() override {
    Resources::SetOverrideDirectory({});
    fs::remove_all(root_);
  }
  // Helpers go under shaders/ in the override root, so an include of "Test/Include/Tint.glsl"
  // finds root_/shaders/Test/Include/Tint.glsl. The temporary stream closes at the end of its
  // statement, so the text is on disk when this returns.
  void Write(const std::string& name, const std::string& text) {
    const fs::path path = root_ / "shaders" / "Test" / "Include" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  // Drawing is what brings compile errors into the log, so the broken shaders below go through
  // here too and their returned colour is ignored. The active target is reset before the local one
  // is destroyed.
  Color32 Draw(const std::string& name, const std::string& text) {
    Material material(Shader::FromSource(name, text));
    RenderTexture target(2, 2);
    Graphics::Blit(nullptr, &target, &material);
    RenderTexture::SetActive(nullptr);
    return PixelAt(test::ReadBack(target), 0, 0);
  }
  fs::path root_;
};

TEST_F(ShaderIncludeGl, HelpersCompileInPlaceAndMessagesNameTheirFileAndLine) {
  // Tint arrives twice, through Outer and directly, and compiles only because of its guard. Twice
  // applies it two times: green is 0.5 * 0.5 = 0.25, stored as 64, and blue is 0.25 * 0.25 =
  // 0.0625, stored as 16.
  EXPECT_EQ(Draw("Test/Includes", "#vertex uv\n#fragment\n#include \"Test/Include/Outer.glsl\"\n"
                                  "#include \"Test/Include/Tint.glsl\"\nout vec4 fragColor;\n"
                                  "void main() { fragColor = Twice(vec4(1.0)); }\n"),
            (Color32{255, 64, 16, 255}));

  test::LogCapture log;
  Draw("Test/BrokenHelper", "#vertex uv\n#fragment\n#include \"Test/Include/Broken.glsl\"\n"
                            "out vec4 fragColor;\nvoid main() { fragColor = Broken(); }\n");
  // This has to be an ASSERT, because the next check indexes the first log line.
  ASSERT_EQ(log.count("does not compile"), 1u);
  EXPECT_NE(log.texts()[0].find("Test/Include/Broken.glsl:3"), std::string::npos) << log.texts()[0];

  log.clear();
  // Line 6 of the shader's own file, after a helper of five lines.
  Draw("Test/BrokenAfterInclude", "#vertex uv\n#fragment\n#include \"Test/Include/Tint.glsl\"\n"
                                  "out vec4 fragColor;\n\nvoid main() { fragColor = undefinedInShader; }\n");
  ASSERT_EQ(log.count("does not compile"), 1u);
  // Source 0 is the shader's own text. The count must resume after the include as if the helper
  // took one line, or its five lines would shift the reported number.
  EXPECT_NE(log.texts()[0].find("0:6"), std::string::npos) << log.texts()[0];
}

// Every built-in shader, with its helpers, parses and compiles every pass.
TEST_F(GlTest, EveryBuiltInShaderCompiles) {
  int shaders = 0;
  test::LogCapture log;
  for (const std::string& path : Resources::List("shaders/")) {
    if (!path.ends_with(".glsl") || path.find("/Include/") != std::string::npos) continue;
    // Cuts the 8 characters of "shaders/" and the 5 of ".glsl": "shaders/Hidden/BlitCopy.glsl" has
    // 28 characters, and the 15 left are "Hidden/BlitCopy", the form Shader::Find takes.
    const std::string name = path.substr(8, path.size() - 8 - 5);
    SCOPED_TRACE(name);
    auto shader = Shader::Find(name);
    ASSERT_NE(shader, nullptr);
    for (int pass = 0; pass < shader->passCount(); ++pass) EXPECT_NE(shader->Variant(pass, 0), nullptr) << pass;
    ++shaders;
  }
  // Without a lower bound the test would pass on an empty listing, having compiled nothing.
  EXPECT_GT(shaders, 10);
  EXPECT_TRUE(log.texts().empty()) << log.texts()[0];
}

}  // namespace
}  // namespace vesk
