/*
 * Checks the texts an ID photo job sends to the engine, without running the engine. The option
 * structs are first turned into separator-delimited parameter strings, which are compared
 * literally and by section count. Those same strings are then expected inside the generated
 * session script, which is parsed back into commands so that the order of sends and awaits can be
 * compared. The last tests hold an example script on disk to the same strings and check which
 * paths can be embedded in them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/idphoto_script.h"
#include "runner/script.h"

namespace vesk::host {
namespace {

// Keeps empty pieces, so the result has one more piece than there are separators: "a##b" gives
// "a", "" and "b", and an empty text gives one empty piece. The section counts below depend on
// this.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

TEST(IdPhotoScript, ParameterTextsFollowTheEngineGrammar) {
  IdPhotoOptions options;
  EXPECT_EQ(RenderingParams(options), "mopi,0.5|meibai,0.2###1,FFFFFF,FFFFFF");
  EXPECT_EQ(FinalTextureRequest(options, "/w/result.png"), "0#/w/result.png#mopi,0.5|meibai,0.2###1,FFFFFF,FFFFFF##0");
  // Reshape settings fill the section between the second and third #, joined by | like the retouch
  // list. Whole values are written without a decimal point, so -1 stays "-1".
  options.reshape = {{"xiaolian", 0.5f}, {"yandaxiao", -1}};
  EXPECT_EQ(RenderingParams(options), "mopi,0.5|meibai,0.2##xiaolian,0.5|yandaxiao,-1#1,FFFFFF,FFFFFF");
  // Emptied again because the loop below expects a blank reshape section for each of its option
  // sets.
  options.reshape.clear();

  // Whatever the settings, the texts keep their section counts: four for the rendering
  // parameters; flag, path and six for the final request.
  IdPhotoOptions gradient;
  gradient.backgroundMode = 2;
  gradient.color1 = "438EDB";
  gradient.color2 = "FFFFFF";
  gradient.retouch = {{"mopi", -0.25f}, {"liangyan", 1}};
  IdPhotoOptions bare;
  bare.backgroundMode = 0;
  bare.retouch.clear();
  for (const IdPhotoOptions& o : {options, gradient, bare}) {
    const auto sections = Split(RenderingParams(o), '#');
    // Fatal, since the lines below index the sections.
    ASSERT_EQ(sections.size(), 4u) << RenderingParams(o);
    EXPECT_EQ(sections[0], RetouchList(o));
    EXPECT_EQ(sections[1], "") << "no makeup";
    EXPECT_EQ(sections[2], "") << "no reshaping";
    // The background mode and two colours are written even when the mode is 0.
    EXPECT_EQ(Split(sections[3], ',').size(), 3u);
    const auto request = Split(FinalTextureRequest(o, "/w/r.jpg"), '#');
    // The path must not contain a #, or this count would be off. The four rendering sections sit
    // at 2 to 5, between the path and the two closing sections.
    ASSERT_EQ(request.size(), 8u);
    EXPECT_EQ(request[0], "0");
    EXPECT_EQ(request[1], "/w/r.jpg");
    EXPECT_EQ(request[7], "0") << "the brush mask is not shown";
  }
  EXPECT_EQ(RetouchList(gradient), "mopi,-0.25|liangyan,1");
  EXPECT_EQ(Split(RenderingParams(gradient), '#')[3], "2,438EDB,FFFFFF");
  EXPECT_EQ(RetouchList(bare), "");
}

TEST(IdPhotoScript, SessionWaitsForEachAnswerInTurn) {
  IdPhotoOptions options;
  // Both values are non-default markers to follow through the script: 1024 should end the source
  // texture line and 15 the mask line.
  options.maxSize = 1024;
  options.enhance = 15;
  IdPhotoSessionFiles files{"/w/photo.png", "/w/mask.png", {300, 400}, "/w/result.png", ""};
  const ParsedScript script = ParseScript(IdPhotoScript(options, files));
  ASSERT_FALSE(script.error) << script.error->message;

  std::vector<std::string> steps;
  for (const auto& c : script.commands) {
    if (c.kind == ScriptCommand::Kind::Send) steps.push_back(c.method + " " + c.argument.value_or(""));
    if (c.kind == ScriptCommand::Kind::Await) {
      steps.push_back("await " + c.method);
      // The first number of an await is its frame limit, and saving has a limit of its own.
      EXPECT_EQ(c.numbers[0], c.method == "onEditImagedSavedSuccess" ? kIdPhotoSaveAwaitFrames : kIdPhotoAwaitFrames);
    }
    if (c.kind == ScriptCommand::Kind::Faces) steps.push_back("faces " + c.path);
  }
  // The parameter strings come from the same functions the script uses, so this list pins the
  // order and the arguments around them, while the grammar is pinned by the test above.
  const std::vector<std::string> expected = {
      "faces auto",
      "EditEngineLaunch ",
      "SetEditSourceTexture 0,0,0,/w/photo.png,0,1024",
      "await editUpdateFaceData",
      "await tavoEditComponentPrepared",
      "SetRenderingParams " + RenderingParams(options),
      "await reportInitRendererComplete",
      "SetBackgroundMaskTexture /w/mask.png,300,400,15",
      "RequestFinalTexture " + FinalTextureRequest(options, "/w/result.png"),
      "await onEditImagedSavedSuccess",
      "EditEngineExit ",
  };
  EXPECT_EQ(steps, expected);

  // The job's own opening hands the photo over as the texture it uploaded, and stops at
  // the engine's question about faces: what follows depends on the answer.
  const std::string opening = IdPhotoOpeningScript(options, "");
  EXPECT_NE(opening.find("send SetEditSourceTexture $TEXTURE_ID,$TEXTURE_W,$TEXTURE_H,,0,1024\n"), std::string::npos)
      << opening;
  EXPECT_NE(opening.find("await editUpdateFaceData"), std::string::npos) << opening;
  // The first and last match being the same position means there is exactly one await.
  EXPECT_EQ(opening.find("await"), opening.rfind("await")) << opening;

  // No face: the engine is only shown the photo and asked for nothing else.
  files.mask.clear();
  const std::string noFace = IdPhotoScript(options, files);
  ASSERT_FALSE(ParseScript(noFace).error);
  EXPECT_NE(noFace.find("await editUpdateFaceData"), std::string::npos);
  for (const char* absent : {"SetBackgroundMaskTexture", "SetRenderingParams", "RequestFinalTexture"}) {
    EXPECT_EQ(noFace.find(absent), std::string::npos) << absent;
  }
}

TEST(IdPhotoScript, TheHandWrittenExampleSendsWhatTheJobSends) {
  std::ifstream file(std::string(VESK_SOURCE_DIR) + "/examples/idphoto_session.txt");
  std::stringstream text;
  text << file.rdbuf();
  const ParsedScript script = ParseScript(text.str());
  ASSERT_FALSE(script.error) << script.error->message;
  IdPhotoOptions blue;
  // Both colours are set, since each is written into the parameter text.
  blue.color1 = blue.color2 = "438EDB";
  std::vector<std::string> sent;
  for (const auto& c : script.commands) {
    if (c.kind == ScriptCommand::Kind::Send) sent.push_back(c.method + " " + c.argument.value_or(""));
  }
  // Whole lines are compared, so a difference in any single value of the example fails here.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "SetRenderingParams " + RenderingParams(blue)), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      "RequestFinalTexture " + FinalTextureRequest(blue, "out/idphoto_session.jpg")),
            sent.end());
}

TEST(IdPhotoScript, PathsMustSurviveTheSeparators) {
  EXPECT_TRUE(FitsSessionTexts("/tmp/vesk-idphoto-Ab12cd/photo.png"));
  // An empty path is refused as well as one holding a comma, #, | or whitespace, since those split
  // the arguments.
  for (const char* path : {"", "/tmp/a,b/photo.png", "/tmp/a#b", "/tmp/a|b", "/tmp/a b", "/tmp/a\tb"}) {
    EXPECT_FALSE(FitsSessionTexts(path)) << path;
  }
}

}  // namespace
}  // namespace vesk::host
