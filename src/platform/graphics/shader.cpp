/*
 * Loads shader text, has it parsed, and compiles its passes on demand. Find looks in the current
 * graphics state's cache, then reads the resource and hands the text to FromSource; the
 * constructor turns uniform and default names into ids from one process-wide registry. Variant
 * later builds a pass for a keyword mask and keeps the result. A mutex guards the registry, while
 * the shader cache and the variant maps take no lock here.
 */
#include "platform/graphics/shader.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/graphics/graphics_state.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/shader_source.h"
#include "platform/graphics/shader_variant.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"

namespace vesk {
namespace {

struct PropertyRegistry {
  std::mutex mutex;
  std::unordered_map<std::string, int> ids;
  std::vector<std::unique_ptr<std::string>> names;  // stable addresses for PropertyName
};

PropertyRegistry& Registry() {
  static PropertyRegistry* registry = new PropertyRegistry();  // outlives static destructors
  return *registry;
}

// Programs belong to a GL context: each graphics state keeps its own shaders.
std::unordered_map<std::string, std::shared_ptr<Shader>>& Cache() { return GraphicsState::Current().shaders; }

}  // namespace

int Shader::PropertyToID(std::string_view name) {
  PropertyRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  // The new id is the number of names so far, so ids run 0, 1, 2 and index names directly. A known
  // name keeps its id and adds nothing.
  auto [it, inserted] = r.ids.try_emplace(std::string(name), static_cast<int>(r.names.size()));
  if (inserted) r.names.push_back(std::make_unique<std::string>(name));
  return it->second;
}

const std::string& Shader::PropertyName(int id) {
  static const std::string none;
  PropertyRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  // The reference stays valid after the lock is gone, because names are never removed and each
  // string has its own heap block. An unknown id gives the empty string.
  return id >= 0 && id < static_cast<int>(r.names.size()) ? *r.names[id] : none;
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  auto& cache = Cache();
  const std::string key(name);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<Shader> shader;
  if (auto text = Resources::ReadText("shaders/" + key + ".glsl")) {
    shader = FromSource(key, *text);
  } else {
    log::error("Shader '" + key + "' not found");
  }
  cache.emplace(key, shader);  // a missing shader is remembered too, and logged once
  return shader;
}

std::shared_ptr<Shader> Shader::FromSource(std::string name, std::string_view text) {
  std::string error;
  // Helper files are found like shaders, by their path under shaders/.
  const detail::IncludeReader readInclude = [](std::string_view path) {
    return Resources::ReadText("shaders/" + std::string(path));
  };
  auto source = detail::ParseShaderSource(text, error, readInclude);
  if (!source) {
    log::error("Shader '" + name + "': " + error);
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<Shader>(new Shader(std::move(name), std::make_unique<detail::ShaderSource>(std::move(*source))));
}

// Remembered misses go too, so a shader that was not found is looked up, and logged, again.
void Shader::ClearCache() { Cache().clear(); }

Shader::Shader(std::string name, std::unique_ptr<detail::ShaderSource> source)
    : name_(std::move(name)), source_(std::move(source)) {
  detail::CountLive(detail::LiveKind::Shader, 1);
  for (const auto& u : source_->uniforms) propertyIds_.push_back(PropertyToID(u));
  // HasProperty does a binary search and needs this order.
  std::sort(propertyIds_.begin(), propertyIds_.end());
  for (const auto& [property, values] : source_->defaults) {
    const int id = PropertyToID(property);
    // One number becomes a float; two to four become a vector padded with zeros, so 1 0.5 gives
    // (1, 0.5, 0, 0). The parser admits at most four, which is what v can hold.
    if (values.size() == 1) {
      defaults_.Set(id, values[0]);
    } else {
      float v[4] = {0, 0, 0, 0};
      std::copy(values.begin(), values.end(), v);
      defaults_.Set(id, Vector4{v[0], v[1], v[2], v[3]});
    }
  }
}

Shader::~Shader() { detail::CountLive(detail::LiveKind::Shader, -1); }

int Shader::passCount() const { return static_cast<int>(source_->passes.size()); }

int Shader::FindPass(std::string_view passName) const {
  for (size_t i = 0; i < source_->passes.size(); ++i) {
    if (source_->passes[i].name == passName) return static_cast<int>(i);
  }
  return -1;
}

const std::vector<std::string>& Shader::keywords() const { return source_->keywords; }

int Shader::KeywordIndex(std::string_view keyword) const {
  const auto& k = source_->keywords;
  auto it = std::find(k.begin(), k.end(), keyword);
  return it == k.end() ? -1 : static_cast<int>(it - k.begin());
}

bool Shader::HasProperty(int id) const { return std::binary_search(propertyIds_.begin(), propertyIds_.end(), id); }

// Throws std::out_of_range for a bad index, where Variant returns null.
const detail::ShaderPassSource& Shader::pass(int index) const { return source_->passes.at(index); }

const detail::ShaderVariant* Shader::Variant(int pass, uint64_t keywordMask) {
  if (pass < 0 || pass >= passCount()) return nullptr;
  // The whole mask is the key: bits beyond the shader's keywords add no define but still make a
  // separate variant.
  const auto key = std::make_pair(pass, keywordMask);
  if (auto it = variants_.find(key); it != variants_.end()) return it->second.get();

  std::vector<const std::string*> defines;
  std::string keywordText;
  for (size_t i = 0; i < source_->keywords.size(); ++i) {
    // Bit i stands for keyword i. The parser's limit of 64 keywords keeps the shift within the
    // mask's width.
    if (keywordMask & (uint64_t{1} << i)) {
      defines.push_back(&source_->keywords[i]);
      keywordText += " " + source_->keywords[i];
    }
  }
  std::string error;
  auto variant = detail::ShaderVariant::Build(*source_, source_->passes[pass], defines, error);
  if (!variant) {
    log::error("Shader '" + name_ + "' pass " + std::to_string(pass) +
               (keywordText.empty() ? std::string() : " (keywords" + keywordText + ")") +
               " does not compile; draws with it are skipped. " + detail::NameIncludedFiles(error, *source_));
  }
  // A failed build is stored as null, so it is neither tried nor logged again.
  return (variants_[key] = std::move(variant)).get();
}

}  // namespace vesk
