/*
 * Checks the script parser on its own, by calling ParseScript with literal text and no session or
 * engine. Each test first looks at the error, which holds a message and a line number, and then at
 * the command list. The good scripts pin down how methods, arguments and numbers are stored; the
 * bad ones pin down the wording and the line of the refusal.
 */
#include <gtest/gtest.h>

#include "runner/script.h"

namespace vesk::host {
namespace {

using Kind = ScriptCommand::Kind;

TEST(Script, ParsesEveryCommand) {
  const ParsedScript script = ParseScript(
      "# a comment\n"
      "\n"
      "screen 720 1280\n"
      "send SetEditCanvasInfo 10,0.85,383838\n"
      "send RequestFinalTexture 0#/tmp/a b.png#x\n"
      "send InitializeStep\n"
      "send ShowBrushMask \n"
      "frames 3\n"
      "wait 0.5\n"
      "faces none\n"
      "upload photo.png\n"
      "final-output out.png\n"
      "magnifier-output mag.png\n"
      "touch 0 10 20\n"
      "touch 1 10 20 30 40\r\n"
      "screenshot shot.png\n");
  ASSERT_FALSE(script.error) << script.error->message;
  const auto& c = script.commands;
  // Fatal on a mismatch, because the checks below index up to c[13].
  ASSERT_EQ(c.size(), 14u);
  EXPECT_EQ(c[0].kind, Kind::Screen);
  EXPECT_EQ(c[0].numbers, (std::vector<double>{720, 1280}));
  EXPECT_EQ(c[1].method, "SetEditCanvasInfo");
  EXPECT_EQ(c[1].argument, "10,0.85,383838");
  EXPECT_EQ(c[2].argument, "0#/tmp/a b.png#x") << "the argument is the rest of the line verbatim";
  EXPECT_FALSE(c[3].argument.has_value()) << "no argument at all";
  EXPECT_EQ(c[4].argument, "") << "one space and nothing after is the empty text";
  EXPECT_EQ(c[5].kind, Kind::Frames);
  EXPECT_EQ(c[6].numbers, (std::vector<double>{0.5}));
  EXPECT_EQ(c[7].path, "none");
  EXPECT_EQ(c[8].kind, Kind::Upload);
  EXPECT_EQ(c[11].numbers.size(), 3u);
  // This line ends in a carriage return and a newline; the fifth number, 40, must still be read.
  EXPECT_EQ(c[12].numbers.size(), 5u);
  EXPECT_EQ(c[13].kind, Kind::Screenshot);
  EXPECT_EQ(c[13].line, 16);
}

TEST(Script, AwaitTakesAMethodAndAFrameLimit) {
  const ParsedScript script = ParseScript("await tavoEditComponentPrepared 30\nawait onEditImagedSavedSuccess\n");
  ASSERT_FALSE(script.error) << script.error->message;
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[0].kind, Kind::Await);
  EXPECT_EQ(script.commands[0].method, "tavoEditComponentPrepared");
  EXPECT_EQ(script.commands[0].numbers, (std::vector<double>{30}));
  // Without a number the parser itself fills in the default limit, so an await command holds one
  // number either way.
  EXPECT_EQ(script.commands[1].numbers, (std::vector<double>{kDefaultAwaitFrames}));
}

TEST(Script, RefusesBadLinesNamingTheLine) {
  const struct {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"frobnicate 1\n", "unknown command 'frobnicate'"},
      {"screen 10\n", "usage: screen"},
      {"screen 0 100\n", "usage: screen"},
      {"screen 10 abc\n", "usage: screen"},
      {"frames -1\n", "usage: frames"},
      {"frames nan\n", "usage: frames"},
      {"wait\n", "usage: wait"},
      {"send\n", "usage: send"},
      {"faces\n", "usage: faces"},
      {"upload a b\n", "usage: upload"},
      {"touch 0 1\n", "usage: touch"},
      {"touch 0 1 2 3\n", "usage: touch"},
      {"touch 7 1 2\n", "touch phase"},
      {"touch 1.5 1 2\n", "touch phase"},
      {"await\n", "usage: await"},
      {"await M 0\n", "usage: await"},
      {"await M 2.5\n", "usage: await"},
      {"await M 5 6\n", "usage: await"},
  };
  for (const auto& c : cases) {
    // The leading comment line pushes the bad line to 2, so a parser that reported 1 for every
    // error, or skipped comments when counting, would fail here.
    const ParsedScript script = ParseScript(std::string("# first\n") + c.text);
    ASSERT_TRUE(script.error) << c.text;
    EXPECT_EQ(script.error->line, 2) << c.text;
    EXPECT_NE(script.error->message.find(c.fragment), std::string::npos)
        << c.text << " gave: " << script.error->message;
  }
}

}  // namespace
}  // namespace vesk::host
