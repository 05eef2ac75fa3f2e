// Parsing one typical render-settings message end to end, the way the ID-photo component
// reads it: cut at "#" into five sections, soft-skin and reshaping lists cut at "|", each
// entry at ",", numbers and colours read with the engine's grammars. Reported in ns per
// message and as a ratio to the same work done with std::istringstream, std::getline and
// std::stof / std::stoi / std::stoul, measured in the same run. Both parsers' results are
// compared before timing, so a fast wrong path fails.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "algorithms/extension_methold.h"

namespace {

namespace EM = VeskEditEngine::Common::ExtensionMethold;
using VeskEditEngine::Common::TextPieces;
using Clock = std::chrono::steady_clock;

// Five sections: ten soft-skin entries, a makeup strength and style, ten reshaping
// entries, the background mode and colours (written with "0x", since "#" cuts sections),
// and a sticker placement.
const std::string kMessage =
    "mopi,0.62|meibai,0.3|jili,0.15|fuse,-0.2|baiya,0.45|qudou,1|hongxuesi,0.25|youguang,0.1|"
    "gaoguang,0.35|liangyan,0.5|"
    "#0.8|style_natural_01"
    "#xiaolian,0.5|yandaxiao,0.35|shoubi,0.2|zuixing,-0.1|xiaba,0.3|etou,0.15|quangu,-0.25|"
    "yanju,0.05|biyi,0.4|shoulian,0.6|"
    "#1,0xFFFFFF,0x3366CC"
    "#/sdcard/stickers/badge.png,0.52,0.31,-12.5,1.25";

// What a message sets, summed into a few numbers both parsers must agree on.
struct Digest {
  double values = 0;
  size_t names = 0;
  int mode = 0;
  float colours = 0;
  bool operator==(const Digest&) const = default;
};

void engineList(std::string_view list, Digest& d) {
  for (std::string_view entry : TextPieces(list, '|')) {
    if (entry.empty()) continue;
    const TextPieces fields(entry, ',');
    d.names += fields.at(0).size();
    d.values += EM::floatValue(fields.at(1));
  }
}

Digest parseWithEngine(std::string_view message) {
  Digest d;
  const TextPieces sections(message, '#');
  auto section = sections.begin();
  engineList(*section, d);
  const auto makeup = VeskEditEngine::Common::cutAtFirst(*++section, '|');
  d.values += EM::floatValue(makeup->first);
  d.names += makeup->second.size();
  engineList(*++section, d);
  const TextPieces background(*++section, ',');
  d.mode = EM::intValue(background.at(0));
  for (int i = 1; i <= 2; ++i) {
    const vesk::Color c = EM::ColorValue(background.at(i));
    d.colours += c.r + c.g + c.b + c.a;
  }
  const TextPieces sticker(*++section, ',');
  d.names += sticker.at(0).size();
  for (int i = 1; i <= 4; ++i) d.values += EM::floatValue(sticker.at(i));
  return d;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string piece;
  while (std::getline(in, piece, separator)) out.push_back(piece);
  if (!text.empty() && text.back() == separator) out.emplace_back();
  return out;
}

float peerColourChannelSum(std::string text) {
  for (size_t at; (at = text.find("0x")) != std::string::npos;) text.erase(at, 2);
  const unsigned long rgb = std::stoul(text.substr(0, 6), nullptr, 16);
  return (rgb >> 16 & 0xFF) / 255.0f + (rgb >> 8 & 0xFF) / 255.0f + (rgb & 0xFF) / 255.0f + 1.0f;
}

void peerList(const std::string& list, Digest& d) {
  for (const std::string& entry : split(list, '|')) {
    if (entry.empty()) continue;
    const std::vector<std::string> fields = split(entry, ',');
    d.names += fields.at(0).size();
    d.values += std::stof(fields.at(1));
  }
}

Digest parseWithStreams(const std::string& message) {
  Digest d;
  const std::vector<std::string> sections = split(message, '#');
  peerList(sections.at(0), d);
  const std::string& makeup = sections.at(1);
  const size_t bar = makeup.find('|');
  d.values += std::stof(makeup.substr(0, bar));
  d.names += makeup.size() - bar - 1;
  peerList(sections.at(2), d);
  const std::vector<std::string> background = split(sections.at(3), ',');
  d.mode = std::stoi(background.at(0));
  d.colours += peerColourChannelSum(background.at(1));
  d.colours += peerColourChannelSum(background.at(2));
  const std::vector<std::string> sticker = split(sections.at(4), ',');
  d.names += sticker.at(0).size();
  for (int i = 1; i <= 4; ++i) d.values += std::stof(sticker.at(i));
  return d;
}

double nanoseconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::nano>(b - a).count();
}

void BM_ParseRenderingParams(benchmark::State& state) {
  const Digest expected = parseWithEngine(kMessage);
  if (!(expected == parseWithStreams(kMessage)) || expected.mode != 1 || expected.names == 0) {
    state.SkipWithError("the two parsers disagree on the message");
    return;
  }
  constexpr int kBatch = 64;
  double engineNs = 0, peerNs = 0;
  int64_t messages = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(parseWithEngine(kMessage));
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(parseWithStreams(kMessage));
    const auto t2 = Clock::now();
    engineNs += nanoseconds(t0, t1);
    peerNs += nanoseconds(t1, t2);
    messages += kBatch;
    state.SetIterationTime(nanoseconds(t0, t1) * 1e-9);
  }
  state.counters["ns_per_message"] = engineNs / double(messages);
  state.counters["istream_ns_per_message"] = peerNs / double(messages);
  state.counters["ratio_vs_istream"] = engineNs / peerNs;
  state.SetItemsProcessed(messages);
}
BENCHMARK(BM_ParseRenderingParams)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
