/*
 * Pins down the command line of the idphoto job: defaults, accepted spellings, how repeated
 * options combine, and the wording of refusals. The local Parse helper turns one line of text into
 * an argv for ParseIdPhotoCommandLine, and the tests compare the resulting IdPhotoOptions or look
 * for a fragment in the error. Photo sizes are also checked directly through ParsePhotoFormat. The
 * photo names are only text here; no test creates the pictures.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runner/id_formats.h"
#include "runner/idphoto_options.h"

namespace vesk::host {
namespace {

using Retouch = std::vector<std::pair<std::string, float>>;

// Splits a command line at blanks, with the command's own name in front.
bool Parse(const std::string& line, IdPhotoOptions& options, std::string& error) {
  std::vector<std::string> words{"idphoto"};
  std::istringstream in(line);
  // Splitting at blanks knows no quoting, so a test line cannot carry an argument with a space in
  // it.
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<const char*> argv;
  // The pointers refer to the strings in words, which must not grow or change after this loop.
  for (const auto& w : words) argv.push_back(w.c_str());
  return ParseIdPhotoCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(IdPhotoOptions, DefaultsMakeAWhiteBackgroundWithLightRetouch) {
  IdPhotoOptions options;
  std::string error;
  ASSERT_TRUE(Parse("me.jpg -o id.png", options, error)) << error;
  EXPECT_EQ(options.photo, "me.jpg");
  EXPECT_EQ(options.output, "id.png");
  EXPECT_EQ(options.backgroundMode, 1);
  EXPECT_EQ(options.color1, "FFFFFF");
  EXPECT_EQ(options.color2, "FFFFFF");
  // The comparison includes order: mopi comes before meibai, and later options update these
  // entries in place.
  EXPECT_EQ(options.retouch, (Retouch{{"mopi", 0.5f}, {"meibai", 0.2f}}));
  EXPECT_EQ(options.enhance, 0);
  EXPECT_EQ(options.segmenter, "auto");
  EXPECT_EQ(options.landmarksModel, "network");
  EXPECT_TRUE(options.compare.empty());
}

TEST(IdPhotoOptions, BackgroundsAndRetouch) {
  // One colour fills both color1 and color2, while two colours without --mode select mode 2. Names
  // and hex forms come out as six upper-case digits without a prefix, so #ff8000 becomes FF8000.
  const struct {
    const char* line;
    int mode;
    const char* color1;
    const char* color2;
  } backgrounds[] = {
      {"--background blue", 1, "438EDB", "438EDB"},
      {"--background #ff8000", 1, "FF8000", "FF8000"},
      {"--background 0x0000ff,White", 2, "0000FF", "FFFFFF"},  // two colours: a gradient
      {"--background white,blue --mode 3", 3, "FFFFFF", "438EDB"},
      {"--mode 0", 0, "FFFFFF", "FFFFFF"},
  };
  for (const auto& c : backgrounds) {
    // Fresh options for each row keep one row's colours or mode from showing up in the next.
    IdPhotoOptions options;
    std::string error;
    ASSERT_TRUE(Parse(std::string("p.jpg -o o.jpg ") + c.line, options, error)) << c.line << ": " << error;
    EXPECT_EQ(options.backgroundMode, c.mode) << c.line;
    EXPECT_EQ(options.color1, c.color1) << c.line;
    EXPECT_EQ(options.color2, c.color2) << c.line;
  }

  IdPhotoOptions options;
  std::string error;
  // The list starts as mopi 0.5, meibai 0.2. --smooth sets mopi to 0.8, --whiten sets meibai to
  // -0.1, liangyan is appended, and the last --retouch brings mopi down to 0.1 without moving it.
  // The output name also shows that .JPEG in capitals is accepted.
  ASSERT_TRUE(Parse("p.jpg -o o.JPEG --smooth 0.8 --whiten -0.1 --retouch liangyan=0.3 --retouch mopi=0.1 "
                    "--max-size 640 --enhance 15 --compare c.png --landmarks l.png --mask m.png --segmenter grabcut "
                    "--landmarks-model network",
                    options, error))
      << error;
  EXPECT_EQ(options.retouch, (Retouch{{"mopi", 0.1f}, {"meibai", -0.1f}, {"liangyan", 0.3f}}))
      << "a later value for a name replaces the earlier one in place";
  EXPECT_TRUE(options.reshape.empty());

  IdPhotoOptions reshaped;
  ASSERT_TRUE(Parse("p.jpg -o o.png --reshape xiaolian=0.5 --reshape yandaxiao=-1 --reshape xiaolian=1", reshaped,
                    error))
      << error;
  // Reshaping has no default entries, so the list holds just what was given. The second xiaolian
  // replaces 0.5 with 1 but stays ahead of yandaxiao.
  EXPECT_EQ(reshaped.reshape, (Retouch{{"xiaolian", 1.0f}, {"yandaxiao", -1.0f}}));
  EXPECT_NE(IdPhotoUsage().find("reshaping names: xiaolian yangzuijiao"), std::string::npos) << IdPhotoUsage();
  // From here the checks return to the first command line, held in options rather than reshaped.
  EXPECT_EQ(options.maxSize, 640);
  EXPECT_EQ(options.enhance, 15);
  EXPECT_EQ(options.compare, "c.png");
  EXPECT_EQ(options.mask, "m.png");
  EXPECT_EQ(options.segmenter, "grabcut");
  EXPECT_EQ(options.landmarksModel, "network");
  EXPECT_NE(IdPhotoUsage().find("--landmarks-model M"), std::string::npos);
}

TEST(IdPhotoOptions, FormatsSheetsAndBatches) {
  IdPhotoOptions options;
  std::string error;
  ASSERT_TRUE(Parse("p.jpg -o o.jpg --size Passport --level --dpi 600 --max-kb 40 --sheet a4 --report r.json --face 2 "
                    "--log l.txt",
                    options, error))
      << error;
  EXPECT_FALSE(options.batch);
  EXPECT_EQ(options.PrintDpi(), 600);
  EXPECT_TRUE(options.level);
  EXPECT_EQ(options.face, 2);
  EXPECT_EQ(options.logFile, "l.txt");

  // The parse reuses options that held one photo and --dpi 600. The 300 expected below therefore
  // also shows that values from an earlier command line do not linger.
  ASSERT_TRUE(Parse("a.jpg b.png -o results/ --format JPG", options, error)) << error;
  EXPECT_TRUE(options.batch);
  EXPECT_EQ(options.photos, (std::vector<std::string>{"a.jpg", "b.png"}));
  // The type is stored as a lower-case extension with its dot, whatever the case of the --format
  // value.
  EXPECT_EQ(options.batchType, ".jpg");
  EXPECT_EQ(options.PrintDpi(), 300) << "the print resolution by default";

  // Sizes of one's own: millimetres, inches and pixels, the last keeping its pixels.
  const struct {
    const char* text;
    int width, height;  // pixels at 300 dpi
  } sizes[] = {{"passport", 413, 531}, {"us", 600, 600}, {"30x40mm", 354, 472}, {"2x2in", 600, 600},
               {"300x400px", 300, 400}};
  // A length in millimetres becomes pixels by dividing by 25.4 and multiplying by the dpi: 30 mm
  // gives 30 / 25.4 x 300 = 354.3, so 354, and 40 mm gives 472.4, so 472. Two inches give 2 x 300
  // = 600. A pixel size is parsed with the same 300 dpi it is read back with, so it must return
  // unchanged.
  for (const auto& c : sizes) {
    const auto format = ParsePhotoFormat(c.text, 300, error);
    ASSERT_TRUE(format) << c.text << ": " << error;
    EXPECT_EQ(format->WidthPixels(300), c.width) << c.text;
    EXPECT_EQ(format->HeightPixels(300), c.height) << c.text;
    // The allowed head heights must form a real range, also for sizes the user makes up.
    EXPECT_LT(format->headMinMm, format->headMaxMm) << c.text;
    // Takes the eyes at their highest allowed position and adds 0.4 of the smallest head above
    // them; the sum must stay below the picture's height.
    EXPECT_LT(format->eyeMaxMm + format->headMinMm * 0.4, format->heightMm) << c.text << ": the crown fits";
  }
  // A lower bound, so adding a format does not break the test.
  EXPECT_GE(StandardFormats().size(), 10u);
}

TEST(IdPhotoOptions, RefusesWhatItCannotTake) {
  // The fragment ties each row to its reason, so a line refused for some other mistake still fails
  // the test. Several rows sit close to accepted input: 35x45 lacks only its unit, "white," has an
  // empty second colour, and Xiaolian differs from a valid name only in case. The value nan needs
  // care because comparisons with it are false, so a check that only asks whether it is below -1
  // or above 1 would let it through. ./o.png names the same file as o.png though the texts differ.
  const struct {
    const char* line;
    const char* fragment;
  } cases[] = {
      {"p.jpg", "no output"},
      {"-o o.png", "no photo"},
      {"p.jpg q.jpg -o out/ --compare c.png", "--compare names one file"},
      {"p.jpg q.jpg -o out/ --max-kb 40", "add --format jpg"},
      {"p.jpg q.jpg -o out/ --format jpg --keep-alpha", "a JPEG has no alpha"},
      {"p.jpg -o o.png --mode 0 --background blue", "--mode 0 keeps the photo's background"},
      {"p.jpg -o o.png --max-kb 40", "name the output *.jpg"},
      {"p.jpg -o o.jpg --keep-alpha", "a JPEG has no alpha"},
      {"p.jpg -o o.png --size 5x5mm", "--size takes a format name"},
      {"p.jpg -o o.png --size 35x45", "--size takes a format name"},
      {"p.jpg -o o.png --size huge", "--size takes a format name"},
      {"p.jpg -o o.png --sheet B9", "--sheet takes"},
      {"p.jpg -o o.png --report r.txt", "--report writes JSON"},
      {"p.jpg -o o.png --dpi 10", "from 72 to 1200"},
      {"p.jpg -o o.png --face 4", "from 1 to 3"},
      {"p.jpg -o o.png --format gif", "--format takes png or jpg"},
      {"p.jpg -o o.gif", "*.png or *.jpg"},
      {"p.jpg -o o.png --compare c.bmp", "--compare writes a PNG or a JPEG"},
      {"p.jpg -o o.png --fast", "unknown option --fast"},
      {"p.jpg -o o.png --smooth", "--smooth needs a value"},
      {"p.jpg -o o.png --background purple", "--background takes"},
      {"p.jpg -o o.png --background FFF", "--background takes"},
      {"p.jpg -o o.png --background white,", "--background takes"},
      {"p.jpg -o o.png --mode 4", "--mode takes a whole number from 0 to 3"},
      {"p.jpg -o o.png --smooth 1.5", "from -1 to 1"},
      {"p.jpg -o o.png --whiten nan", "from -1 to 1"},
      {"p.jpg -o o.png --retouch nope=0.1", "retouch names"},
      {"p.jpg -o o.png --retouch mopi", "retouch names"},
      {"p.jpg -o o.png --retouch mopi=x", "from -1 to 1"},
      {"p.jpg -o o.png --reshape shoulian=0.5", "reshaping names"},
      {"p.jpg -o o.png --reshape Xiaolian=0.5", "reshaping names"},
      {"p.jpg -o o.png --reshape xiaolian", "reshaping names"},
      {"p.jpg -o o.png --reshape xiaolian=2", "from -1 to 1"},
      {"p.jpg -o o.png --max-size 10", "from 64 to 16384"},
      {"p.jpg -o o.png --enhance -1", "from 0 to 512"},
      {"p.jpg -o o.png --segmenter fast", "--segmenter takes auto, network or grabcut"},
      {"p.jpg -o o.png --segmenter", "--segmenter needs a value"},
      {"p.jpg -o o.png --landmarks-model mesh", "--landmarks-model takes dlib or network"},
      {"p.jpg -o p.jpg", "overwrite the photo"},
      {"p.jpg -o o.png --compare ./o.png", "same file"},
  };
  for (const auto& c : cases) {
    IdPhotoOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.line, options, error)) << c.line;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.line << " gave: " << error;
  }
}

}  // namespace
}  // namespace vesk::host
