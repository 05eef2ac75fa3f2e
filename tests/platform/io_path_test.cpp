/*
 * Checks Path's string handling against tables of inputs and expected results: joining and
 * splitting paths, and telling which relative paths may be looked up below a folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/io/path.h"

namespace vesk {
namespace {

TEST(Path, JoinFileNameParentAndExtension) {
  struct Case {
    std::string base, name, joined;
  };
  // One slash joins the two however many meet there: "/data/" and "/x.png" give "/data/x.png". An
  // empty side adds no slash.
  for (const Case& c : std::vector<Case>{{"/data", "editMain_history", "/data/editMain_history"},
                                         {"/data/", "/x.png", "/data/x.png"},
                                         {"/data//", "x", "/data/x"},
                                         {"/", "x", "/x"},
                                         {"", "x", "x"},
                                         {"dir", "", "dir"}}) {
    EXPECT_EQ(Path::Join(c.base, c.name), c.joined) << c.base << " + " << c.name;
  }

  struct Parts {
    std::string path, fileName, parent, extension;
  };
  // The extension is the last one, in lower case: ".gz" for "b.tar.gz". The dot that starts a
  // hidden file's name does not begin an extension.
  for (const Parts& c : std::vector<Parts>{{"/a/b/StepFile_1.png", "StepFile_1.png", "/a/b", ".png"},
                                           {"x/Photo.JPG", "Photo.JPG", "x", ".jpg"},
                                           {"/b.tar.gz", "b.tar.gz", "/", ".gz"},
                                           {"edit_brush_mask_3", "edit_brush_mask_3", "", ""},
                                           {"dir.d/.hidden", ".hidden", "dir.d", ""},
                                           {"dir/", "", "dir", ""}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Path::FileName(c.path), c.fileName);
    EXPECT_EQ(Path::Parent(c.path), c.parent);
    EXPECT_EQ(Path::Extension(c.path), c.extension);
  }
}

TEST(Path, SafeRelativePathsStayInsideTheirFolder) {
  // Dots count only when they make up a whole part, so "..a" and "b.." are ordinary names.
  for (const char* good : {"a", "shaders/VeskEditEngine/x.glsl", "a/.b/c", "..a/b..", "a/b c/d"}) {
    EXPECT_TRUE(Path::IsSafeRelative(good)) << good;
  }
  // Strings rather than const char*, so that the NUL inside the last entry is kept: as a C string
  // it would end at "a", which is a good path.
  for (const std::string& bad : std::vector<std::string>{"", "/etc/passwd", "..", "../x", "a/../../x", "a/..", "./a", "a/./b",
                                                        "a//b", "a/", "a\\..\\b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(Path::IsSafeRelative(bad)) << bad;
  }
}

}  // namespace
}  // namespace vesk
