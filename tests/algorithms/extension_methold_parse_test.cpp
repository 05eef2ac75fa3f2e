/*
 * Fixes the text grammars for numbers, vectors and rectangles, the wording of ParseError, and the
 * splitting helpers. Most tests are tables in which a missing expected value stands for a thrown
 * ParseError. The vector and rectangle tests share checkLists, which flattens the parsed value
 * into floats so that one comparison serves them all. Empty text, missing pieces and malformed
 * pieces are three different situations with different results, and the tables keep them apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "algorithms/extension_methold.h"

namespace VeskEditEngine::Common {
namespace {

namespace EM = ExtensionMethold;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Same value, treating NaN as equal to NaN and telling -0 from 0.
template <class Real>
bool sameReal(Real a, Real b) {
  // NaN needs its own branch because it compares unequal even to itself; if just one side is NaN,
  // the values differ.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // == alone would accept 0 where -0 is expected, and the sign of zero is part of the grammar
  // under test.
  return a == b && std::signbit(a) == std::signbit(b);
}

struct RealCase {
  std::string_view text;
  std::optional<float> expected;  // nothing: a parse failure
};

TEST(ExtensionMetholdParse, FloatGrammar) {
  // White space is allowed around the number but not inside it, and commas are accepted only after
  // a digit of the integer part. An exponent too long for an integer type still gives infinity or
  // zero by its sign, and a zero mantissa stays zero whatever the exponent. The NUL case passes
  // its length because a plain literal would end before the NUL.
  const RealCase cases[] = {
      {"", kNaN},  // empty is not-a-number, not zero
      {"1.5", 1.5f},
      {"  -2.25 \t", -2.25f},
      {"+3", 3.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"-0", -0.0f},
      {"007.25", 7.25f},
      {"1e3", 1000.0f},
      {"1E-2", 0.01f},
      {"-1.5e+2", -150.0f},
      {"0.1", 0.1f},
      {"1,000.5", 1000.5f},  // group separators among the integer digits are ignored
      {"1,5", 15.0f},        // ... so an unsplit "1,5" is fifteen
      {"1,,2", 12.0f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e39", kInf},  // beyond the range: infinity, below it: zero
      {"-1e39", -kInf},
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"1e99999999999999", kInf},
      {"1e-99999999999999", 0.0f},
      {"0e99999999999999", 0.0f},
      {"0.000000000000000000000000000000000000000000001", std::numeric_limits<float>::denorm_min()},
      {"1.4e-45", std::numeric_limits<float>::denorm_min()},
      {",5", std::nullopt},
      {"1.2,3", std::nullopt},  // no groups in the fraction
      {"1e3,0", std::nullopt},
      {"abc", std::nullopt},
      {"1.5f", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {" ", std::nullopt},  // white space alone is not empty
      {"1 2", std::nullopt},
      {"- 1", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"1.5.2", std::nullopt},
      {"NaN", std::nullopt},
      {"Infinity", std::nullopt},
      {"inf", std::nullopt},
      {"0x10", std::nullopt},
      {"1\xC2\xA0", std::nullopt},  // no-break space is not white space here
      {std::string_view("1\0", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    // The quotes make leading and trailing white space visible in a failure message.
    SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
    if (c.expected) {
      const float got = EM::floatValue(c.text);
      EXPECT_TRUE(sameReal(got, *c.expected)) << got << " vs " << *c.expected;
    } else {
      EXPECT_THROW(EM::floatValue(c.text), ParseError);
    }
  }
}

// Follows the same grammar as the float parser but must not go through float on the way, which
// would lose digits and overflow too early.
TEST(ExtensionMetholdParse, DoubleGrammarKeepsDoublePrecision) {
  EXPECT_EQ(EM::doubleValue("0.1"), 0.1);
  // Widening the float result keeps its rounding error, about 0.1000000015, so it can't equal the
  // double 0.1.
  EXPECT_NE(static_cast<double>(EM::floatValue("0.1")), 0.1);
  EXPECT_EQ(EM::doubleValue(" 1,234.5e-1 "), 123.45);
  EXPECT_TRUE(std::isnan(EM::doubleValue("")));
  EXPECT_EQ(EM::doubleValue("1e39"), 1e39);  // in range for double
  // The largest double is about 1.8e308, so this overflows to infinity just as 1e39 does for
  // float.
  EXPECT_EQ(EM::doubleValue("1e309"), std::numeric_limits<double>::infinity());
  EXPECT_THROW(EM::doubleValue("1.5x"), ParseError);
}

TEST(ExtensionMetholdParse, IntegerGrammar) {
  struct Case {
    std::string_view text;
    std::optional<int32_t> expected;
  };
  // Differs from the float grammar in three ways: empty text is 0 and not NaN, commas, points and
  // exponents are refused even when the value would be whole, and a value out of range throws
  // instead of saturating. The range is lopsided, so -2147483648 parses while 2147483648 fails.
  // Leading zeros don't count towards it, however many there are.
  const Case cases[] = {
      {"", 0},
      {"42", 42},
      {" -7 ", -7},
      {"+5", 5},
      {"007", 7},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"000000000000000000001", 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"1.5", std::nullopt},
      {"1.0", std::nullopt},
      {"1,000", std::nullopt},
      {"1e3", std::nullopt},
      {"abc", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"0x1F", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
    if (c.expected) {
      EXPECT_EQ(EM::intValue(c.text), *c.expected);
    } else {
      EXPECT_THROW(EM::intValue(c.text), ParseError);
    }
  }
}

// Expected components of a list text; nothing in `expected`: a parse failure.
struct ListCase {
  std::string_view text;
  // Integer lists are held as floats too; the values in the tables are small enough for that to be
  // exact.
  std::optional<std::vector<float>> expected;
};

// Parse turns the text into a value, and Components lists that value's fields in the order in
// which the text gives them. An expected failure is checked on parse alone, as there is no value
// to take apart.
template <class Parse, class Components>
void checkLists(const std::vector<ListCase>& cases, Parse parse, Components components) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
    if (!c.expected) {
      EXPECT_THROW(parse(c.text), ParseError);
      continue;
    }
    const std::vector<float> got = components(parse(c.text));
    // A size mismatch leaves the whole function, since the loop below indexes both lists with the
    // same i. The remaining cases of that table are then not run.
    ASSERT_EQ(got.size(), c.expected->size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(sameReal(got[i], (*c.expected)[i])) << "component " << i << ": " << got[i];
  }
}

TEST(ExtensionMetholdParse, FloatVectorGrammars) {
  // The comma separates pieces here, so "1,5" is two numbers, although floatValue reads it as
  // fifteen. The pieces are counted first: with too few of them the result is zero even for "x",
  // which would not parse. With enough of them, the needed ones must parse, and an empty one
  // becomes NaN.
  checkLists(
      {
          {"3", std::vector<float>{0, 0}},  // too few pieces: zero, nothing parsed
          {"", std::vector<float>{0, 0}},   // one empty piece
          {"x", std::vector<float>{0, 0}},
          {"1,2", std::vector<float>{1, 2}},
          {"1,2,3", std::vector<float>{1, 2}},
          {"1,2,junk", std::vector<float>{1, 2}},  // extra pieces are not parsed
          {"1,", std::vector<float>{1, kNaN}},
          {",", std::vector<float>{kNaN, kNaN}},
          {" 1, -2e1 ", std::vector<float>{1, -20}},  // pieces are not trimmed; white space is
                                                      // part of the number grammar
          {"1,x", std::nullopt},
          {"1.5.,2", std::nullopt},
      },
      EM::vector2Value, [](vesk::Vector2 v) { return std::vector<float>{v.x, v.y}; });

  // The fault in "1,2,a" counts because the third piece is needed, while vector2Value accepts
  // "1,2,junk". In "1,,3,4" the empty piece keeps its place, so y is NaN and 3 stays in z.
  checkLists(
      {
          {"1,2", std::vector<float>{0, 0, 0}},
          {"1,2,3", std::vector<float>{1, 2, 3}},
          {"1,,3,4", std::vector<float>{1, kNaN, 3}},
          {"1,2,a", std::nullopt},
      },
      EM::vector3Value, [](vesk::Vector3 v) { return std::vector<float>{v.x, v.y, v.z}; });

  // The trailing comma in "0.25,-1,1e2," creates a fourth, empty piece, which makes the count
  // sufficient and w NaN.
  checkLists(
      {
          {"1,2,3", std::vector<float>{0, 0, 0, 0}},
          {"1,2,3,4,5", std::vector<float>{1, 2, 3, 4}},
          {"0.25,-1,1e2,", std::vector<float>{0.25f, -1, 100, kNaN}},
          {"1,2,3,4e", std::nullopt},
      },
      EM::vector4Value, [](vesk::Vector4 v) { return std::vector<float>{v.x, v.y, v.z, v.w}; });

  // The order is x, y, width, height; a fourth piece that is a word fails and does not fall back
  // to the zero rectangle.
  checkLists(
      {
          {"10,20,30", std::vector<float>{0, 0, 0, 0}},
          {"10,20,30,40.5", std::vector<float>{10, 20, 30, 40.5f}},
          {"0.1,0,0,0", std::vector<float>{static_cast<float>(0.1), 0, 0, 0}},
          {"1,2,3,four", std::nullopt},
      },
      EM::rectValue, [](vesk::Rect r) { return std::vector<float>{r.x, r.y, r.width, r.height}; });
}

TEST(ExtensionMetholdParse, IntegerVectorGrammars) {
  // Each piece follows the integer grammar, so white space around 4 is accepted and 2.5 throws.
  checkLists(
      {
          {"7", std::vector<float>{0, 0}},
          {"1,,2", std::vector<float>{1, 0}},  // an empty piece is 0 for integers
          {"-3, 4 ,9", std::vector<float>{-3, 4}},
          {"1,2.5", std::nullopt},
      },
      EM::vector2IntValue, [](vesk::Vector2Int v) { return std::vector<float>{float(v.x), float(v.y)}; });

  // Zero has two sources here: "4,5" has too few pieces and is not parsed, while ",," has three
  // empty pieces that are each read as 0. The result doesn't tell them apart. The range check
  // applies to each piece, so 2147483648 throws.
  checkLists(
      {
          {"4,5", std::vector<float>{0, 0, 0}},
          {"4,5,6", std::vector<float>{4, 5, 6}},
          {",,", std::vector<float>{0, 0, 0}},
          {"4,5,2147483648", std::nullopt},
      },
      EM::vector3IntValue,
      [](vesk::Vector3Int v) { return std::vector<float>{float(v.x), float(v.y), float(v.z)}; });
}

TEST(ExtensionMetholdParse, ParseErrorNamesTextAndGrammar) {
  static_assert(std::is_base_of_v<std::runtime_error, ParseError>);
  struct Case {
    std::string_view text;
    // A plain function pointer is enough because the lambdas capture nothing; they also drop the
    // parsed value, which differs in type from case to case.
    void (*parse)(std::string_view);
    std::vector<std::string> fragments;
  };
  // The message quotes the text and names the grammar. For a list it also gives the failing piece,
  // counted from 1, so the x in "1,x" is piece 2. A control character is written as an escape,
  // which keeps the message on one line.
  const Case cases[] = {
      {"1.5", [](std::string_view t) { EM::intValue(t); }, {"\"1.5\"", "integer"}},
      {"99999999999", [](std::string_view t) { EM::intValue(t); }, {"\"99999999999\"", "32-bit"}},
      {"abc", [](std::string_view t) { EM::floatValue(t); }, {"\"abc\"", "float"}},
      {"1,x", [](std::string_view t) { EM::vector2Value(t); }, {"\"1,x\"", "vector2", "piece 2", "\"x\"", "float"}},
      {"#12", [](std::string_view t) { EM::ColorValue(t); }, {"\"#12\"", "colour", "six"}},
      {"a\nb", [](std::string_view t) { EM::floatValue(t); }, {"\"a\\x0Ab\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // EXPECT_THROW would check just the type; the exception has to be caught for its message to be
    // read.
    try {
      c.parse(c.text);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no ParseError";
    } catch (const ParseError& e) {
      const std::string message = e.what();
      for (const auto& fragment : c.fragments) EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
  }
}

TEST(ExtensionMetholdParse, ParseErrorShortensLongTextsAtCharacterBoundaries) {
  std::string text(2000, 'a');
  // Two bytes replace two, so the length stays 2000. The character fills bytes 79 and 80, and a
  // plain cut after 80 bytes would keep its first byte without the second.
  text.replace(79, 2, "\xC3\xA9");  // a two-byte character across the cut
  try {
    EM::floatValue(text);
    FAIL() << "no ParseError";
  } catch (const ParseError& e) {
    const std::string message = e.what();
    EXPECT_LT(message.size(), 200u);
    EXPECT_NE(message.find("(2000 bytes)"), std::string::npos) << message;
    // Without the lead byte in the message, the split character was dropped as a whole.
    EXPECT_EQ(message.find('\xC3'), std::string::npos) << "half a character left in " << message;
  }
}

TEST(TextPieces, CutsAtEverySeparatorWithoutTrimming) {
  struct Case {
    std::string_view text;
    char separator;
    std::vector<std::string_view> pieces;
  };
  // A text with n separators gives n + 1 pieces, so empty text is one empty piece and a separator
  // at the end adds an empty last one. White space stays in the pieces.
  const Case cases[] = {
      {"", ',', {""}},
      {"1,,2", ',', {"1", "", "2"}},
      {"a,", ',', {"a", ""}},
      {" a | b ", '|', {" a ", " b "}},
      {"name=value", '=', {"name", "value"}},
      {"s0#s1#s2#s3#", '#', {"s0", "s1", "s2", "s3", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const TextPieces pieces(c.text, c.separator);
    std::vector<std::string_view> got;
    for (std::string_view piece : pieces) got.push_back(piece);
    EXPECT_EQ(got, c.pieces);
    // Counting after a full iteration shows that walking the pieces doesn't use them up.
    EXPECT_EQ(pieces.count(), c.pieces.size());
    for (size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(pieces.at(i), c.pieces[i]);
    // One index past the end separates the two lookups: find answers with an empty optional, at
    // throws.
    EXPECT_FALSE(pieces.find(c.pieces.size()).has_value());
    EXPECT_THROW(pieces.at(c.pieces.size()), ParseError);
  }
  // A forward range can be walked more than once, and a view is cheap to move and can be used in
  // range pipelines.
  static_assert(std::ranges::forward_range<TextPieces> && std::ranges::view<TextPieces>);
}

TEST(TextPieces, CutAtFirstKeepsTheRestWhole) {
  struct Case {
    std::string_view text;
    std::optional<std::pair<std::string_view, std::string_view>> expected;
  };
  // Only the first separator cuts: "1#/a/b.png#x#y" keeps its later ones in the second half, where
  // TextPieces would make four pieces. "0#" has an empty rest, which is not the same as "abc",
  // where no separator means no result.
  const Case cases[] = {
      {"1#abc", std::pair{"1", "abc"}},
      {"0#", std::pair{"0", ""}},
      {"#abc", std::pair{"", "abc"}},
      {"1#/a/b.png#x#y", std::pair{"1", "/a/b.png#x#y"}},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(cutAtFirst(c.text, '#'), c.expected);
  }
}

}  // namespace
}  // namespace VeskEditEngine::Common
