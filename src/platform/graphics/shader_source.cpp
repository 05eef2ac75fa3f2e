/*
 * Turns shader text into passes, uniform names, keywords and default values, and later into the
 * GLSL of one stage. ParseShaderSource first flattens the includes into a list of lines that
 * remember their file and number, then walks that list once, acting on directives and adding code
 * to the chunk of the current section. After the walk it joins the shared chunks with each stage's
 * own. BuildStageSource puts the version, defines and common declarations in front of that text,
 * and NameIncludedFiles turns file numbers in a driver's log back into paths. Both rely on the
 * order of the files list, where entry 0 is the shader itself.
 */
#include "platform/graphics/shader_source.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <memory>
#include <sstream>

namespace vesk::detail {
namespace {

// The result is a view into s, as are the results of Words, so the text behind it must outlive
// them. The casts to unsigned char matter because the cctype functions are undefined for negative
// values.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Commas separate like spaces and never yield empty words: "1, 0.5,2" gives 1, 0.5 and 2.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ',')) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != ',') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool IsIdentifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Names are matched with their exact case; an unknown one gives nullopt, which the caller reports
// with the line.
std::optional<gl::BlendFactor> ParseFactor(std::string_view w) {
  using F = gl::BlendFactor;
  static constexpr std::pair<std::string_view, F> table[] = {
      {"Zero", F::Zero}, {"One", F::One}, {"SrcColor", F::SrcColor}, {"OneMinusSrcColor", F::OneMinusSrcColor},
      {"DstColor", F::DstColor}, {"OneMinusDstColor", F::OneMinusDstColor}, {"SrcAlpha", F::SrcAlpha},
      {"OneMinusSrcAlpha", F::OneMinusSrcAlpha}, {"DstAlpha", F::DstAlpha}, {"OneMinusDstAlpha", F::OneMinusDstAlpha}};
  for (const auto& [name, f] : table) {
    if (name == w) return f;
  }
  return std::nullopt;
}

std::optional<gl::BlendOp> ParseOp(std::string_view w) {
  using O = gl::BlendOp;
  static constexpr std::pair<std::string_view, O> table[] = {
      {"Add", O::Add}, {"Sub", O::Subtract}, {"RevSub", O::ReverseSubtract}, {"Min", O::Min}, {"Max", O::Max}};
  for (const auto& [name, o] : table) {
    if (name == w) return o;
  }
  return std::nullopt;
}

// Collects the names declared by "uniform" statements.
void ScanUniforms(std::string_view code, std::vector<std::string>& out) {
  size_t pos = 0;
  while ((pos = code.find("uniform", pos)) != std::string_view::npos) {
    // Only the whole word counts, so neither "my_uniform" nor "uniforms" starts a statement.
    const bool startsWord = pos == 0 || !(std::isalnum(static_cast<unsigned char>(code[pos - 1])) || code[pos - 1] == '_');
    const size_t after = pos + 7;
    pos = after;
    if (!startsWord || after >= code.size() || !std::isspace(static_cast<unsigned char>(code[after]))) continue;
    const size_t end = code.find(';', after);
    if (end == std::string_view::npos) break;
    std::string_view statement = code.substr(after, end - after);
    if (statement.find('{') != std::string_view::npos) continue;  // uniform blocks are not properties
    std::string cleaned;
    // Brackets become spaces so that an array's size splits off from its name. In "uniform highp
    // vec4 _A, _B[4];" the words are highp, vec4, _A, _B and 4; the first two are skipped and 4 is
    // no identifier, which leaves _A and _B.
    for (char c : statement) cleaned += (c == '[' || c == ']') ? ' ' : c;
    auto words = Words(cleaned);
    // Skip qualifiers, then the type; the identifiers that follow are the names.
    size_t i = 0;
    while (i < words.size() && (words[i] == "lowp" || words[i] == "mediump" || words[i] == "highp")) ++i;
    for (++i; i < words.size(); ++i) {
      if (IsIdentifier(words[i])) out.emplace_back(words[i]);
    }
  }
}

// One line of code and where it came from.
struct SourceLine {
  int file = 0;
  int line = 0;
  // Points into the shader text or into the expander's storage, so both must live as long as the
  // lines are read.
  std::string_view text;
};

// Counts nested includes only, without the shader itself.
constexpr int kMaxIncludeDepth = 8;

// Where a line is, for a message: "line 3" in the shader's own file, "'path' line 3" in
// an included one.
std::string Where(const std::vector<std::string>& files, int file, int line) {
  return (file == 0 ? std::string() : "'" + files[file] + "' ") + "line " + std::to_string(line);
}

// The shader's lines with every #include replaced by the lines of the file it names.
// Included texts are kept in `storage` so the lines can point into them.
class IncludeExpander {
 public:
  IncludeExpander(const IncludeReader& read, std::vector<std::string>& files, std::string& error)
      : read_(read), files_(files), error_(error) {}

  // Appends the lines of one file and calls itself through Include for nested ones. stack_ holds
  // the files now open, outermost first. A failure returns without popping, since the whole parse
  // ends there and the expander is not used again.
  bool Expand(std::string_view text, int file, std::vector<SourceLine>& out) {
    stack_.push_back(file);
    int lineNo = 0;
    size_t start = 0;
    // The test is <= so that empty text still gives one empty line, and text ending in a newline
    // gives a last empty one.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      // Files with Windows line ends would otherwise carry a carriage return into the code.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++lineNo;
      start = end + 1;
      const std::string_view trimmed = Trim(line);
      if (trimmed.starts_with("#include") &&
          (trimmed.size() == 8 || std::isspace(static_cast<unsigned char>(trimmed[8])))) {
        // The included lines go in before the directive's own line, and Trim drops the spaces
        // around the quoted path.
        if (!Include(Trim(trimmed.substr(8)), file, lineNo, out)) return false;
        // The #include line itself stays, empty, so the next line keeps its number.
        out.push_back({file, lineNo, {}});
      } else {
        out.push_back({file, lineNo, line});
      }
      if (end == text.size()) break;
    }
    stack_.pop_back();
    return true;
  }

 private:
  bool Fail(int file, int line, const std::string& why) {
    error_ = Where(files_, file, line) + ": " + why;
    return false;
  }

  bool Include(std::string_view quoted, int file, int line, std::vector<SourceLine>& out) {
    // Three characters is the least that leaves a path between the quotes, so "" is refused.
    if (quoted.size() < 3 || quoted.front() != '"' || quoted.back() != '"') {
      return Fail(file, line, "#include needs a path in double quotes");
    }
    const std::string path(quoted.substr(1, quoted.size() - 2));
    // Entry 0 is the shader itself and has no path, so the search starts after it. The list must
    // therefore hold that entry before Expand runs.
    auto known = std::find(files_.begin() + 1, files_.end(), path);
    const int included = known != files_.end() ? static_cast<int>(known - files_.begin()) : -1;
    // Only files still open make a cycle; including the same file twice in a row is allowed. If a
    // includes b and b includes a, the message reads: this shader -> 'a' -> 'b' -> 'a'.
    if (included > 0 && std::find(stack_.begin(), stack_.end(), included) != stack_.end()) {
      std::string cycle;
      for (int f : stack_) cycle += (f == 0 ? std::string("this shader") : "'" + files_[f] + "'") + " -> ";
      return Fail(file, line, "#include cycle: " + cycle + "'" + path + "'");
    }
    // The stack also holds the shader, so a size of 9 means eight includes are already open and a
    // ninth is refused.
    if (static_cast<int>(stack_.size()) > kMaxIncludeDepth) {
      return Fail(file, line, "#include nested deeper than " + std::to_string(kMaxIncludeDepth));
    }
    std::optional<std::string> text = read_ ? read_(path) : std::nullopt;
    if (!text) return Fail(file, line, "cannot include '" + path + "'");
    // A file included again keeps its first number, though its text is read and inserted anew.
    int index = included;
    if (index < 0) {
      files_.push_back(path);
      index = static_cast<int>(files_.size()) - 1;
    }
    // Each string sits behind its own pointer, because growth of the vector would move short
    // strings and leave the line views dangling.
    storage_.push_back(std::make_unique<std::string>(std::move(*text)));
    return Expand(*storage_.back(), index, out);
  }

  const IncludeReader& read_;
  std::vector<std::string>& files_;
  std::string& error_;
  std::vector<int> stack_;
  std::vector<std::unique_ptr<std::string>> storage_;
};

// Consecutive code lines of one section, with a #line marker wherever the lines stop
// following each other (the first line, an included file, the return from it).
struct Chunk {
  std::string text;
  int file = -1, nextLine = 0;
  void Add(int lineFile, int line, std::string_view s) {
    if (lineFile != file || line != nextLine) {
      text.append("#line ").append(std::to_string(line));
      if (lineFile != 0) text.append(" ").append(std::to_string(lineFile));
      text.append("\n");
    }
    file = lineFile;
    nextLine = line + 1;
    text.append(s);
    text.push_back('\n');
  }
  const std::string& Marked() const { return text; }
};

// What has been gathered for one pass during the walk. The render state goes straight into pass,
// while its stage texts are filled in at the end from the chunks.
struct PassChunks {
  ShaderPassSource pass;
  Chunk common, vertex, fragment;
  bool hasVertex = false, hasFragment = false;
  std::string builtInVertex;  // "uv" or "uv_st" for `#vertex uv` / `#vertex uv_st`
  int vertexLine = 0;
};

// The vertex stage most passes need: a quad or mesh passed through with its first texture
// coordinates as `uv`, as is (`#vertex uv`) or through the main texture's scale and offset
// (`#vertex uv_st`).
std::string BuiltInVertexStage(const std::string& kind, bool declareMainTexST) {
  // For uv_st, a coordinate of 0.5 with scale 2 and offset 0.25 comes out as 1.25. The declaration
  // is left out when the shared code already has it, since a stage may not declare the uniform
  // twice.
  std::string code;
  if (kind == "uv_st" && declareMainTexST) code += "uniform vec4 _MainTex_ST;\n";
  code += "out vec2 uv;\nvoid main() {\n";
  code += kind == "uv_st" ? "  uv = vesk_UV * _MainTex_ST.xy + _MainTex_ST.zw;\n" : "  uv = vesk_UV;\n";
  code += "  gl_Position = vesk_MatrixMVP * vec4(vesk_Position, 1.0);\n}\n";
  return code;
}

}  // namespace

std::optional<ShaderSource> ParseShaderSource(std::string_view text, std::string& error,
                                              const IncludeReader& readInclude) {
  ShaderSource out;
  // Number 0 is the shader's own text; Where gives it no name.
  out.files = {std::string()};
  std::vector<SourceLine> lines;
  IncludeExpander expander(readInclude, out.files, error);
  // The expander has set error already.
  if (!expander.Expand(text, 0, lines)) return std::nullopt;
  Chunk common;
  std::vector<PassChunks> passes;
  enum class Section { Common, PassCommon, Vertex, Fragment } section = Section::Common;
  std::vector<std::string> uniforms;

  int file = 0, lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = Where(out.files, file, lineNo) + ": " + why;
    return std::nullopt;
  };
  auto openPass = [&](std::string name) {
    // This may move the existing passes, so references into the vector have to be taken after
    // openPass.
    passes.push_back({});
    passes.back().pass.name = std::move(name);
    section = Section::PassCommon;
  };

  for (const SourceLine& source : lines) {
    std::string_view line = source.text;
    file = source.file;
    lineNo = source.line;

    const std::string_view trimmed = Trim(line);
    std::string_view directive;
    std::vector<std::string_view> args;
    // The letter must follow the # directly, which also guarantees that words has a first element.
    // Directives not handled below, such as #if or #define, go into the code for the GLSL
    // preprocessor.
    if (trimmed.size() > 1 && trimmed[0] == '#' && std::isalpha(static_cast<unsigned char>(trimmed[1]))) {
      auto words = Words(trimmed.substr(1));
      directive = words[0];
      args.assign(words.begin() + 1, words.end());
    }

    if (directive == "extension") {
      // BuildStageSource writes these right after the version line, because GLSL wants extensions
      // ahead of other code.
      out.extensions.emplace_back(trimmed);
      line = {};  // keeps the line count
    } else if (directive == "keywords") {
      for (auto w : args) {
        if (!IsIdentifier(w)) return fail("bad keyword '" + std::string(w) + "'");
        // A repeated keyword keeps its first place, because that place is its bit in the variant
        // mask.
        if (std::find(out.keywords.begin(), out.keywords.end(), w) == out.keywords.end()) out.keywords.emplace_back(w);
      }
      // The mask is a uint64_t, with one bit for each keyword.
      if (out.keywords.size() > 64) return fail("more than 64 keywords");
      line = {};
    } else if (directive == "property") {
      if (args.size() < 2 || args.size() > 5 || !IsIdentifier(args[0])) {
        return fail("#property needs a name and 1 to 4 numbers");
      }
      std::vector<float> values;
      for (size_t i = 1; i < args.size(); ++i) {
        float v = 0;
        auto [p, ec] = std::from_chars(args[i].data(), args[i].data() + args[i].size(), v);
        // The whole word must be a number, so "1.5f" fails although from_chars reads the 1.5.
        if (ec != std::errc() || p != args[i].data() + args[i].size()) {
          return fail("#property value '" + std::string(args[i]) + "' is not a number");
        }
        values.push_back(v);
      }
      out.defaults.emplace_back(std::string(args[0]), std::move(values));
      line = {};
    } else if (directive == "pass") {
      openPass(args.empty() ? std::string() : std::string(args[0]));
      continue;
    } else if (directive == "vertex" || directive == "fragment") {
      // A shader with a single pass can leave out #pass; its first stage or render state line
      // opens an unnamed one.
      if (passes.empty()) openPass("");
      PassChunks& p = passes.back();
      bool& seen = directive == "vertex" ? p.hasVertex : p.hasFragment;
      if (seen) return fail("second #" + std::string(directive) + " in one pass");
      seen = true;
      if (directive == "vertex" && !args.empty()) {
        if (args.size() != 1 || (args[0] != "uv" && args[0] != "uv_st")) {
          return fail("#vertex takes nothing, uv or uv_st");
        }
        p.builtInVertex = std::string(args[0]);
        p.vertexLine = lineNo;
      } else if (directive == "fragment" && !args.empty()) {
        return fail("#fragment takes no argument");
      }
      section = directive == "vertex" ? Section::Vertex : Section::Fragment;
      continue;
    } else if (directive == "blend" || directive == "blendop" || directive == "colormask" || directive == "cull") {
      // An earlier #pass is not reopened and the section stays as it was. If this opens an unnamed
      // pass and a #pass follows before the stages, the unnamed one is refused at the end for
      // lacking them.
      if (passes.empty()) openPass("");
      ShaderPassSource& p = passes.back().pass;
      if (directive == "blend") {
        if (args.size() == 1 && args[0] == "off") {
          p.blend.enabled = false;
        } else if (args.size() == 2 || args.size() == 4) {
          auto s = ParseFactor(args[0]), d = ParseFactor(args[1]);
          // With two factors the alpha channel uses the same pair as the colour.
          auto sa = args.size() == 4 ? ParseFactor(args[2]) : s, da = args.size() == 4 ? ParseFactor(args[3]) : d;
          if (!s || !d || !sa || !da) return fail("unknown blend factor");
          p.blend.enabled = true;
          p.blend.srcColor = *s, p.blend.dstColor = *d, p.blend.srcAlpha = *sa, p.blend.dstAlpha = *da;
        } else {
          return fail("#blend needs off, 2 or 4 factors");
        }
      } else if (directive == "blendop") {
        if (args.size() != 1 && args.size() != 2) return fail("#blendop needs 1 or 2 operations");
        auto c = ParseOp(args[0]), a = args.size() == 2 ? ParseOp(args[1]) : c;
        if (!c || !a) return fail("unknown blend operation");
        // Sets the operations only; whether blending is enabled is left to #blend.
        p.blend.opColor = *c, p.blend.opAlpha = *a;
      } else if (directive == "colormask") {
        if (args.size() != 1) return fail("#colormask needs one value");
        uint8_t mask = 0;
        if (args[0] != "0") {
          for (char c : args[0]) {
            // The position in "RGBA" is the bit, so RGA gives 1 + 2 + 8 = 11. A lone 0 skips the
            // loop and masks out every channel.
            const size_t i = std::string_view("RGBA").find(c);
            if (i == std::string_view::npos) return fail("#colormask takes R, G, B, A or 0");
            mask |= static_cast<uint8_t>(1u << i);
          }
        }
        p.colorMask = mask;
      } else {
        if (args.size() != 1) return fail("#cull needs off, back or front");
        if (args[0] == "off") p.cull = gl::CullMode::Off;
        else if (args[0] == "back") p.cull = gl::CullMode::Back;
        else if (args[0] == "front") p.cull = gl::CullMode::Front;
        else return fail("#cull needs off, back or front");
      }
      continue;
    }

    switch (section) {
      case Section::Common: common.Add(file, lineNo, line); break;
      case Section::PassCommon: passes.back().common.Add(file, lineNo, line); break;
      case Section::Vertex:
        // Blank lines and // comments may stand under a built-in stage; they are thrown away when
        // its code is put in.
        if (!passes.back().builtInVertex.empty() && !trimmed.empty() && !trimmed.starts_with("//")) {
          return fail("a built-in vertex stage (#vertex " + passes.back().builtInVertex + ") takes no code");
        }
        passes.back().vertex.Add(file, lineNo, line);
        break;
      case Section::Fragment: passes.back().fragment.Add(file, lineNo, line); break;
    }
  }

  file = 0;
  // The last line in the list is from the shader itself, since an include is followed by its own
  // emptied line.
  lineNo = lines.empty() ? 0 : lines.back().line;
  if (passes.empty()) return fail("no #vertex / #fragment stages");
  ScanUniforms(common.text, uniforms);
  for (size_t i = 0; i < passes.size(); ++i) {
    PassChunks& p = passes[i];
    if (!p.hasVertex || !p.hasFragment) {
      error = "pass " + std::to_string(i) + " needs both #vertex and #fragment";
      return std::nullopt;
    }
    ScanUniforms(p.common.text, uniforms);
    if (!p.builtInVertex.empty()) {
      // Only the code shared by both stages is searched, as that is what ends up in the same
      // vertex text. A declaration in the fragment stage does not clash.
      std::vector<std::string> sharedUniforms;
      ScanUniforms(common.text, sharedUniforms);
      ScanUniforms(p.common.text, sharedUniforms);
      const bool declared =
          std::find(sharedUniforms.begin(), sharedUniforms.end(), "_MainTex_ST") != sharedUniforms.end();
      p.vertex = Chunk{};
      p.vertex.Add(0, p.vertexLine, BuiltInVertexStage(p.builtInVertex, !declared));
    }
    // Has to come after the built-in stage is written, so that the _MainTex_ST it may declare is
    // counted as a property.
    ScanUniforms(p.vertex.text, uniforms);
    ScanUniforms(p.fragment.text, uniforms);
    // Chunks can be joined freely because each one that has lines begins with its own marker.
    const std::string shared = common.Marked() + p.common.Marked();
    p.pass.vertex = shared + p.vertex.Marked();
    p.pass.fragment = shared + p.fragment.Marked();
    out.passes.push_back(std::move(p.pass));
  }
  // A uniform used by several stages or passes was collected more than once. Sorting puts equal
  // names side by side, which std::unique needs.
  std::sort(uniforms.begin(), uniforms.end());
  uniforms.erase(std::unique(uniforms.begin(), uniforms.end()), uniforms.end());
  out.uniforms = std::move(uniforms);
  return out;
}

// With files[2] being "lib/a.glsl", the line "ERROR: 2:7: bad" becomes "ERROR: lib/a.glsl:7: bad".
// Lines in another form are copied unchanged, and each keeps its newline.
std::string NameIncludedFiles(std::string_view log, const ShaderSource& shader) {
  std::string out;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    end = end == std::string_view::npos ? log.size() : end + 1;
    std::string_view line = log.substr(start, end - start);
    start = end;
    // Drivers put the location first, some after a severity word ("ERROR: 2:7: ...").
    size_t at = 0;
    for (std::string_view prefix : {"ERROR: ", "WARNING: "}) {
      if (line.starts_with(prefix)) at = prefix.size();
    }
    size_t digits = at;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    int file = 0;
    // Digits count as a file number only when a colon follows them. A number too large for int
    // leaves file at 0.
    if (digits > at && digits < line.size() && line[digits] == ':') {
      std::from_chars(line.data() + at, line.data() + digits, file);
    }
    // Number 0 has no path to show, and a number past the list belongs to no known file.
    if (file > 0 && file < static_cast<int>(shader.files.size())) {
      out.append(line.substr(0, at)).append(shader.files[file]).append(line.substr(digits));
    } else {
      out.append(line);
    }
  }
  return out;
}

// Builds the full text for one stage. The version line has to come first, and the keyword defines
// precede the shader's code so that its #if lines can see them. The stage text opens with a #line
// marker, so the lines added here do not shift the numbers in driver messages.
std::string BuildStageSource(const ShaderSource& shader, const ShaderPassSource& pass, bool vertexStage,
                             std::span<const std::string* const> keywords) {
  std::string s = "#version 300 es\n";
  for (const auto& e : shader.extensions) s += e + "\n";
  s += vertexStage ? "#define VESK_VERTEX 1\n" : "#define VESK_FRAGMENT 1\n";
  for (const std::string* k : keywords) s += "#define " + *k + " 1\n";
  // GLSL ES gives fragment shaders no default float precision, so one is set here. The matrices
  // are added after the uniforms were scanned, so they are not listed among the shader's
  // properties.
  s +=
      "precision highp float;\n"
      "precision highp int;\n"
      "uniform mat4 vesk_MatrixMVP;\n"
      "uniform mat4 vesk_MatrixVP;\n"
      "uniform mat4 vesk_ObjectToWorld;\n";
  // Mesh attributes exist only in the vertex stage; in a fragment shader, "in" would name values
  // passed on from it.
  if (vertexStage) {
    s +=
        "in vec3 vesk_Position;\n"
        "in vec2 vesk_UV;\n"
        "in vec2 vesk_UV2;\n";
  }
  s += vertexStage ? pass.vertex : pass.fragment;
  return s;
}

}  // namespace vesk::detail
