/*
 * Sends pictures to disk and back through ImageFile and checks what returns, failures included.
 * The files go into the fixture's scratch folder; a read that fails gives an empty result and one
 * log line with the file and the reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "io_fixtures.h"
#include "platform/io/file_system.h"
#include "platform/io/image_file.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using ImageFileTest = test::TempFolderTest;

TEST_F(ImageFileTest, WrittenPicturesReadBack) {
  const Image picture = test::QuadrantImage(20, 10);
  ASSERT_TRUE(ImageFile::WritePngFast(path("StepFile_1.png"), picture));
  const auto png = ImageFile::Read(path("StepFile_1.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->rgba, picture.rgba);

  // The format follows the call, not the name: step files may be called anything.
  ASSERT_TRUE(ImageFile::WriteJpeg(path("edit_brush_mask_0"), picture, 100));
  // JPEG is lossy even at quality 100, so the pixels are not compared as they are for the PNG.
  const auto jpeg = ImageFile::Read(path("edit_brush_mask_0"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 20);
  EXPECT_EQ(jpeg->pixel(0, 0)[3], 255);  // alpha is not stored
}

TEST_F(ImageFileTest, MissingCorruptOrOversizedFilesGiveNothing) {
  ASSERT_TRUE(FileSystem::WriteTextFile(path("corrupt.png"), "not a picture"));
  ASSERT_TRUE(ImageFile::WritePng(path("big.png"), test::QuadrantImage(64, 64)));
  DecodeLimits small;
  // The 64 x 64 picture is valid, so a side over 32 is the sole reason for refusing it.
  small.maxDimension = 32;

  struct Case {
    std::string file;
    DecodeLimits limits;
    const char* reason;
  };
  for (const Case& c : std::vector<Case>{{path("missing.png"), {}, "FileSystem: cannot read"},
                                         {path("corrupt.png"), {}, "not a PNG or JPEG"},
                                         {path("big.png"), small, "exceeds the largest side of 32"}}) {
    SCOPED_TRACE(c.file);
    // A new capture per case, so one case's line cannot count towards the next.
    test::LogCapture log;
    EXPECT_FALSE(ImageFile::Read(c.file, c.limits));
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find(c.reason), std::string::npos) << log.texts()[0];
    EXPECT_NE(log.texts()[0].find(c.file), std::string::npos) << log.texts()[0];
  }

  test::LogCapture log;
  // A refused write must not leave an empty file behind.
  EXPECT_FALSE(ImageFile::WritePng(path("never.png"), Image{}));
  EXPECT_FALSE(FileSystem::FileExists(path("never.png")));
  EXPECT_EQ(log.texts().size(), 1u);
}

}  // namespace
}  // namespace vesk
