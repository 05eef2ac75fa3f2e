/*
 * Pieces are found by scanning from the start of the text on each call, and come back as views
 * into it, so that text must outlive them. Only the failure path of at() builds strings.
 */
#include "algorithms/text_pieces.h"

#include <algorithm>
#include <string>

#include "algorithms/parse_error.h"

namespace VeskEditEngine::Common {

size_t TextPieces::count() const {
  return static_cast<size_t>(std::count(text_.begin(), text_.end(), separator_)) + 1;
}

std::optional<std::string_view> TextPieces::find(size_t index) const {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    const size_t at = text_.find(separator_, start);
    if (at == std::string_view::npos) return std::nullopt;
    start = at + 1;
  }
  // The last piece has no separator after it, so npos is cut down to the text size: piece 1 of
  // "a,b" starts at 2 and ends at 3. For "a," it starts at the size and is empty.
  const size_t end = std::min(text_.find(separator_, start), text_.size());
  return text_.substr(start, end - start);
}

std::string_view TextPieces::at(size_t index) const {
  if (auto piece = find(index)) return *piece;
  throw ParseError(text_, "list",
                   "needs piece " + std::to_string(index + 1) + " but has " + std::to_string(count()) +
                       " cut at '" + separator_ + "'");
}

std::optional<std::pair<std::string_view, std::string_view>> cutAtFirst(std::string_view text,
                                                                        char separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  // "a=b=c" cut at '=' gives "a" and "b=c".
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

}  // namespace VeskEditEngine::Common
