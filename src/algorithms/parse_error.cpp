/*
 * A ParseError quotes the offending text once, in printable and shortened form, and uses that same
 * form for both the exception message and text(). The full original text is not kept.
 */
#include "algorithms/parse_error.h"

#include <cstdio>

namespace VeskEditEngine::Common {
namespace {

constexpr size_t kMaxQuotedBytes = 80;

std::string buildMessage(const std::string& quoted, std::string_view grammar, std::string_view detail) {
  std::string message = "cannot read ";
  message.append(quoted).append(" as ").append(grammar).append(" text");
  if (!detail.empty()) message.append(" (").append(detail).append(")");
  return message;
}

}  // namespace

std::string quoteForMessage(std::string_view text) {
  size_t cut = text.size();
  if (cut > kMaxQuotedBytes) {
    // text[cut] is the first byte left out. If a two-byte character sits at bytes 79 and 80, cut
    // moves back to 79 and the whole character goes.
    cut = kMaxQuotedBytes;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  std::string out = "\"";
  for (size_t i = 0; i < cut; ++i) {
    // Unsigned, because a negative char from a UTF-8 byte would pass the test below and be
    // escaped.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      // A tab becomes \x09.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out.append(escaped);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  if (cut < text.size()) out.append("... (").append(std::to_string(text.size())).append(" bytes)");
  return out;
}

ParseError::ParseError(std::string_view text, std::string_view grammar, std::string_view detail)
    : ParseError(Quoted{quoteForMessage(text)}, grammar, detail) {}

// The base class is initialised first, so the message is built before quoted.text is moved away.
ParseError::ParseError(Quoted quoted, std::string_view grammar, std::string_view detail)
    : std::runtime_error(buildMessage(quoted.text, grammar, detail)),
      text_(std::move(quoted.text)),
      grammar_(grammar) {}

}  // namespace VeskEditEngine::Common
