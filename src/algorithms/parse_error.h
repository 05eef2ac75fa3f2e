#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace VeskEditEngine::Common {

// A host text that breaks its grammar. The message names the text (shortened when long)
// and the grammar it was read with; the message dispatcher logs it and drops the message.
class ParseError : public std::runtime_error {
 public:
  ParseError(std::string_view text, std::string_view grammar, std::string_view detail = {});

  const std::string& text() const { return text_; }
  const std::string& grammar() const { return grammar_; }

 private:
  struct Quoted {
    std::string text;
  };
  ParseError(Quoted quoted, std::string_view grammar, std::string_view detail);

  std::string text_;     // shortened, printable form of the offending text
  std::string grammar_;
};

// The printable, length-limited form of `text` used in parse messages: control bytes are
// escaped and long texts are cut at a character boundary with their byte count noted.
std::string quoteForMessage(std::string_view text);

}  // namespace VeskEditEngine::Common
