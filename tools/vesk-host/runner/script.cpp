/*
 * Parses a session script line by line into typed commands and stops at the first bad line. The
 * first word picks the command, and small helpers collect its numbers or its path while checking
 * how many there are. The session relies on this: it indexes the numbers of a command without
 * checking their count again. The argument of a send is the one part kept verbatim, spaces
 * included.
 */
#include "runner/script.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

namespace vesk::host {
namespace {

using Kind = ScriptCommand::Kind;

// The words are views into `text`. In the parser that is the line buffer, which the next line
// overwrites, so whatever a command keeps is copied into a string.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The whole word must be a number, so "12px" is refused, and so are "inf" and "nan", which
// from_chars itself accepts. Parsing does not depend on the locale.
std::optional<double> Number(std::string_view word) {
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The rest of the line after the command word and one space, verbatim.
std::string_view RestAfterWord(std::string_view line, std::string_view word) {
  // The first match is the command word itself, since only blanks can come before it.
  const size_t at = line.find(word) + word.size();
  return at < line.size() ? line.substr(at + 1) : std::string_view{};
}

}  // namespace

ParsedScript ParseScript(const std::string& text) {
  ParsedScript result;
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  // Commands read before the bad line stay in the result, so a caller must look at `error` before
  // using them.
  auto fail = [&](std::string message) {
    result.error = ScriptError{lineNumber, std::move(message)};
    return result;
  };
  while (std::getline(in, raw)) {
    ++lineNumber;
    // getline removes only the newline, so a file with Windows line ends would otherwise keep a
    // carriage return in its last word or argument.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string_view line = raw;
    const auto words = Words(line);
    // A # starts a comment only at the first word; later in a line it is ordinary text.
    if (words.empty() || words[0].front() == '#') continue;

    ScriptCommand command{};
    command.line = lineNumber;
    const std::string_view name = words[0];
    auto numbers = [&](size_t minCount, size_t maxCount) -> bool {
      // Blank lines were skipped above, so there is at least one word and the subtraction cannot
      // wrap.
      if (words.size() - 1 < minCount || words.size() - 1 > maxCount) return false;
      for (size_t i = 1; i < words.size(); ++i) {
        const auto n = Number(words[i]);
        if (!n) return false;
        command.numbers.push_back(*n);
      }
      return true;
    };
    auto onePath = [&]() -> bool {
      // A path is a single word, so one containing a space is refused here.
      if (words.size() != 2) return false;
      command.path = std::string(words[1]);
      return true;
    };

    if (name == "screen") {
      command.kind = Kind::Screen;
      if (!numbers(2, 2) || command.numbers[0] < 1 || command.numbers[1] < 1) {
        return fail("usage: screen WIDTH HEIGHT (positive numbers)");
      }
    } else if (name == "send") {
      command.kind = Kind::Send;
      if (words.size() < 2) return fail("usage: send METHOD [ARGUMENT]");
      command.method = std::string(words[1]);
      // "send M" has no argument; "send M " (one space, nothing after) an empty one.
      const std::string_view afterSend = RestAfterWord(line, "send");
      // Only the one separator after the method is dropped: "send M a b" gives "a b", and a second
      // space after M would become part of the argument.
      const size_t methodEnd = afterSend.find(words[1]) + words[1].size();
      if (methodEnd < afterSend.size()) command.argument = std::string(afterSend.substr(methodEnd + 1));
    } else if (name == "frames") {
      command.kind = Kind::Frames;
      if (!numbers(1, 1) || command.numbers[0] < 0) return fail("usage: frames COUNT");
    } else if (name == "wait") {
      command.kind = Kind::Wait;
      if (!numbers(1, 1) || command.numbers[0] < 0) return fail("usage: wait SECONDS");
    } else if (name == "faces") {
      command.kind = Kind::Faces;
      if (!onePath()) return fail("usage: faces FILE.json | none | auto");
    } else if (name == "upload") {
      command.kind = Kind::Upload;
      if (!onePath()) return fail("usage: upload IMAGE");
    } else if (name == "final-output") {
      command.kind = Kind::FinalOutput;
      if (!onePath()) return fail("usage: final-output PATH");
    } else if (name == "magnifier-output") {
      command.kind = Kind::MagnifierOutput;
      if (!onePath()) return fail("usage: magnifier-output PATH");
    } else if (name == "touch") {
      command.kind = Kind::Touch;
      // A first try that fails on a bad word may have stored the numbers before it, so the list is
      // emptied before five are tried.
      if (!(numbers(3, 3) || (command.numbers.clear(), numbers(5, 5)))) {
        return fail("usage: touch PHASE X Y [X2 Y2]");
      }
      const double phase = command.numbers[0];
      if (phase != std::floor(phase) || phase < 0 || phase > 4) {
        return fail("touch phase must be 0 began, 1 moved, 2 stationary, 3 ended or 4 cancelled");
      }
    } else if (name == "await") {
      command.kind = Kind::Await;
      if (words.size() < 2 || words.size() > 3) return fail("usage: await METHOD [MAX_FRAMES]");
      command.method = std::string(words[1]);
      const auto limit = words.size() == 3 ? Number(words[2]) : std::optional<double>(kDefaultAwaitFrames);
      // The upper limit also keeps the value well inside an int, to which the session converts it.
      if (!limit || *limit < 1 || *limit > 1e6 || *limit != std::floor(*limit)) {
        return fail("usage: await METHOD [MAX_FRAMES] (a whole number of frames, 1 to 1000000)");
      }
      command.numbers.push_back(*limit);
    } else if (name == "stroke") {
      command.kind = Kind::Stroke;
      // Two numbers make a point, so a stroke holds 1 to 10000 points, and an odd count is
      // refused.
      if (!numbers(2, 2 * 10000) || command.numbers.size() % 2 != 0) {
        return fail("usage: stroke X Y [X Y ...] (pairs of normalised screen coordinates)");
      }
    } else if (name == "screenshot") {
      command.kind = Kind::Screenshot;
      if (!onePath()) return fail("usage: screenshot PATH");
    } else {
      return fail("unknown command '" + std::string(name) + "'");
    }
    result.commands.push_back(std::move(command));
  }
  return result;
}

}  // namespace vesk::host
