#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <ranges>
#include <string_view>
#include <utility>

namespace VeskEditEngine::Common {

// The pieces of a host text cut at every occurrence of one separator. Pieces are not
// trimmed and empty pieces count: "1,,2" has three pieces and "" has one (empty) piece.
// A lazy view over the original text; nothing is copied or allocated.
class TextPieces : public std::ranges::view_base {
 public:
  class iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;  // yields values, not references

    iterator() = default;
    iterator(std::string_view text, char separator) : text_(text), separator_(separator) {
      findEnd();
    }

    std::string_view operator*() const { return text_.substr(start_, end_ - start_); }
    iterator& operator++() {
      if (end_ == text_.size()) {
        done_ = true;
      } else {
        start_ = end_ + 1;
        findEnd();
      }
      return *this;
    }
    iterator operator++(int) {
      iterator copy = *this;
      ++*this;
      return copy;
    }
    bool operator==(const iterator& other) const {
      return done_ == other.done_ && (done_ || start_ == other.start_);
    }
    bool operator==(std::default_sentinel_t) const { return done_; }

   private:
    void findEnd() {
      const size_t at = text_.find(separator_, start_);
      end_ = at == std::string_view::npos ? text_.size() : at;
    }

    std::string_view text_;
    char separator_ = ',';
    size_t start_ = 0;
    size_t end_ = 0;
    bool done_ = false;
  };

  TextPieces() = default;
  TextPieces(std::string_view text, char separator) : text_(text), separator_(separator) {}

  iterator begin() const { return {text_, separator_}; }
  std::default_sentinel_t end() const { return {}; }

  // Number of pieces: separators + 1.
  size_t count() const;
  // Piece `index`; a missing piece is a parse failure naming the text.
  std::string_view at(size_t index) const;
  // Piece `index`, or nothing when the text has fewer pieces.
  std::optional<std::string_view> find(size_t index) const;

 private:
  std::string_view text_;
  char separator_ = ',';
};

// The text before the first `separator` and everything after it; nothing when the text
// holds no separator.
std::optional<std::pair<std::string_view, std::string_view>> cutAtFirst(std::string_view text,
                                                                        char separator);

}  // namespace VeskEditEngine::Common
