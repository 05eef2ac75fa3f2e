// Feeds arbitrary bytes to every host-text grammar. Beyond "no crash, no undefined
// behaviour, no exception but ParseError" it checks properties that must hold for any
// input: accepted numbers agree with the C library read in the "C" locale, formatted
// floats and colours read back unchanged, and text pieces cover their text.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

#include "algorithms/bresenham_2d.h"
#include "algorithms/bresenham_3d.h"
#include "algorithms/extension_methold.h"
#include "platform/log/log.h"

namespace EM = VeskEditEngine::Common::ExtensionMethold;
using VeskEditEngine::Common::ParseError;
using VeskEditEngine::Common::TextPieces;

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "property broken: %s for %zu-byte input\n", what, text.size());
  std::abort();
}

template <class F>
bool accepts(F&& parse) {
  try {
    parse();
    return true;
  } catch (const ParseError&) {
    return false;
  }
}

locale_t cLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

// The accepted text without its surrounding white space and group separators: what the
// C library should read to the same value.
std::string plainNumber(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ',' && c != ' ' && !(c >= '\t' && c <= '\r')) out.push_back(c);
  return out;
}

template <class Real>
bool sameBits(Real a, Real b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkNumbers(std::string_view text) {
  float f = 0;
  if (accepts([&] { f = EM::floatValue(text); }) && !text.empty()) {
    const std::string plain = plainNumber(text);
    char* end = nullptr;
    const float reference = strtof_l(plain.c_str(), &end, cLocale());
    if (*end != '\0' || !sameBits(f, reference)) fail("floatValue differs from strtof", text);
  }
  if (std::isfinite(f) && !sameBits(EM::floatValue(EM::floatToStringValue(f)), f))
    fail("floatToStringValue does not read back", text);

  double d = 0;
  if (accepts([&] { d = EM::doubleValue(text); }) && !text.empty()) {
    const std::string plain = plainNumber(text);
    char* end = nullptr;
    if (!sameBits(d, strtod_l(plain.c_str(), &end, cLocale())) || *end != '\0')
      fail("doubleValue differs from strtod", text);
  }

  int32_t i = 0;
  if (accepts([&] { i = EM::intValue(text); }) && !text.empty()) {
    const std::string plain = plainNumber(text);
    if (std::strtoll(plain.c_str(), nullptr, 10) != i) fail("intValue differs from strtoll", text);
  }
}

void checkLists(std::string_view text) {
  accepts([&] { EM::vector2Value(text); });
  accepts([&] { EM::vector2IntValue(text); });
  accepts([&] { EM::vector3Value(text); });
  accepts([&] { EM::vector3IntValue(text); });
  accepts([&] { EM::vector4Value(text); });
  accepts([&] { EM::rectValue(text); });

  for (char separator : {',', '#', '|', '='}) {
    const TextPieces pieces(text, separator);
    size_t count = 0, bytes = 0;
    for (std::string_view piece : pieces) {
      if (piece.find(separator) != std::string_view::npos) fail("a piece holds its separator", text);
      ++count;
      bytes += piece.size();
    }
    if (count != pieces.count() || bytes + count - 1 != text.size()) fail("pieces do not cover the text", text);
    accepts([&] { pieces.at(count); });
  }
}

void checkColour(std::string_view text) {
  vesk::Color c;
  if (!accepts([&] { c = EM::ColorValue(text); })) return;
  if (!(EM::ColorValue("#" + EM::ColorToHex(c, true)) == c)) fail("colour hex does not read back", text);
}

void checkLines(const uint8_t* data, size_t size) {
  if (size < 25) return;
  float v[6];
  std::memcpy(v, data, sizeof v);
  const int steps = data[24] % 8;  // 0 is refused, the rest scale the lattice
  // Long lines are fine; the first few thousand points are enough to exercise the views.
  // (Plain loops: clang 14 cannot instantiate the standard library's take_view.)
  size_t n = 0;
  for (vesk::Vector2Int p : VeskCameraEngine::Bresenham2D({v[0], v[1]}, {v[2], v[3]})) {
    if (++n == 4096 || p.x == INT32_MIN) break;
  }
  n = 0;
  for (vesk::Vector3 p : VeskCameraEngine::Bresenham3D({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, steps)) {
    if (++n == 4096 || std::isnan(p.x)) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad line ends are logged; keep the run quiet.
  vesk::log::setSink([](vesk::log::Level, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkNumbers(text);
  checkLists(text);
  checkColour(text);
  checkLines(data, size);
  return 0;
}
