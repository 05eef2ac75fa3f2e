/*
 * Measures rendered makeup against the untouched sample portrait: how many pixels an item changes,
 * whether they lie in its part of the face, how near the lips come to the package colour, and how
 * many draws a pass costs. Each test builds its own rig and sends a style text through ApplyStyle.
 * The pixel tests then compare Run's image with the rig's picture, while the broken-package and
 * draw-count tests look at item state, log text and a counter. Region masks come from landmark
 * boxes or thresholded maps and are compared by index, so they must share the picture's size and
 * row order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "makeup/id_photo_makeup_item_controller.h"
#include "makeup_rig.h"
#include "platform/gl/draw_ops.h"
#include "platform/graphics/material.h"
#include "platform/io/image_codec.h"
#include "platform/io/zip_archive.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

// Makeup measured on the sample portrait: what each item changes and where.
namespace makeup_test {
namespace {

using VeskEditEngine::IDPhoto::MakeupType;

class MakeupQuality : public vesk::test::GlTest {};

// A box around landmarks (picture pixels from the bottom left), grown by `grow` pixels.
Region Around(const skin_test::Face& face, std::initializer_list<std::pair<int, int>> ranges, float growX,
              float growY) {
  const int w = face.picture.width, h = face.picture.height;
  // The box starts inside out, so the first landmark sets all four sides. With no ranges it stays
  // that way and the region comes out empty.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto [from, to] : ranges) {
    // Both ends of a range count: {33, 42} takes ten landmarks.
    for (int i = from; i <= to; ++i) {
      // OrgPoints are measured from the picture's centre; adding half the size moves the origin to
      // the bottom left corner. In a picture 600 wide, x = -100 becomes 200.
      const vesk::Vector2 p = face.faceData.OrgPoints[i] + vesk::Vector2(w / 2.0f, h / 2.0f);
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  }
  Region r(size_t(w) * h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The test uses pixel centres, hence the 0.5: with a left side of 10 after growing, pixel 9
      // (centre 9.5) is out and pixel 10 (centre 10.5) is in.
      r[size_t(y) * w + x] = x + 0.5f >= x0 - growX && x + 0.5f <= x1 + growX && y + 0.5f >= y0 - growY &&
                             y + 0.5f <= y1 + growY;
    }
  }
  return r;
}

// Pixels whose map value exceeds `above`, widened by `grow` in each direction. A pixel is set when
// any pixel in the square around it passes, so grow = 2 searches 5 by 5 pixels and grow = 0 only
// the pixel itself.
Region Where(const skin_test::Map& map, float above, int grow = 0) {
  const int w = map.width, h = map.height;
  Region r(size_t(w) * h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool hit = false;
      for (int dy = -grow; dy <= grow && !hit; ++dy) {
        for (int dx = -grow; dx <= grow && !hit; ++dx) {
          // Near a border the window would leave the map; clamping rereads the edge pixels
          // instead.
          const int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
          hit = map.at(xx, yy) > above;
        }
      }
      r[size_t(y) * w + x] = hit;
    }
  }
  return r;
}

// Builds one "path,type" entry of a style text: "natural", "lip" and 6 give "natural_lip.zip,6".
std::string Package(const std::string& style, const char* item, int type) {
  return style + "_" + item + ".zip," + std::to_string(type);
}

TEST_F(MakeupQuality, StrengthZeroAndACancelledStyleLeaveThePicture) {
  MAKEUP_NEED_PORTRAIT(face);
  MakeupRig rig(*face);
  for (const char* style : {"natural", "office", "evening"}) {
    ASSERT_TRUE(rig.ApplyStyle(std::string("0|") + BundledStyle(style)));
    // The items stay enabled at strength zero, so the unchanged picture below comes from the
    // strength and not from a style that failed to load.
    EXPECT_EQ(rig.stage().enabledItems(), 9);
    EXPECT_TRUE(vesk::test::ImagesNear(std::string("makeup_zero_") + style, rig.Run(), rig.picture(), 1, 0.01));
  }
  // Cancelling is tried on a style already applied at full strength, so there is makeup to take
  // away.
  ASSERT_TRUE(rig.ApplyStyle("1|" + BundledStyle("evening")));
  rig.stage().CancelStyleMakeup();
  EXPECT_TRUE(vesk::test::ImagesNear("makeup_cancelled", rig.Run(), rig.picture(), 1, 0.01));
}

TEST_F(MakeupQuality, EachItemChangesOnlyItsOwnRegion) {
  MAKEUP_NEED_PORTRAIT(face);
  MakeupRig rig(*face);
  const skin_test::FaceRegions& r = face->regions;
  // The eye box grows up and down by the distance between landmarks 72 and 73, so its height
  // follows the size of the face and not a fixed pixel count.
  const float eyeH = (face->faceData.OrgPoints[72] - face->faceData.OrgPoints[73]).magnitude();
  const Region brows = Around(*face, {{33, 42}, {64, 71}}, 4, 4);
  const Region eyeArea = Around(*face, {{33, 42}, {52, 77}}, 6, eyeH);
  // The low threshold and the two extra pixels count the soft edges of the maps as part of the
  // region.
  const Region lips = Where(r.lips, 0.02f, 2), skin = Where(r.skin, 0.02f, 2);
  struct Case {
    const char* item;
    MakeupType type;
    // Refers to the masks built above, which must outlive the table.
    const Region& region;
    size_t minChanged;  // the item shows at all
  } cases[] = {{"brow", MakeupType::Eyebrow, brows, 100},       {"shadow", MakeupType::EyeShadow, eyeArea, 50},
               {"liner", MakeupType::Eyeline, eyeArea, 20},     {"lash", MakeupType::Eyelash, eyeArea, 20},
               {"lens", MakeupType::EyeBall, eyeArea, 10},      {"lip", MakeupType::Lip, lips, 200},
               {"blush", MakeupType::FaceBlusher, skin, 200},   {"tzone", MakeupType::FaceTArea, skin, 100},
               {"complexion", MakeupType::Complexion, skin, 1000}};
  for (const char* style : {"natural", "evening"}) {
    for (const Case& c : cases) {
      const std::string name = std::string(style) + "_" + c.item;
      // ApplyStyle resets the stage first, so each pass shows one item alone and nothing carries
      // over from the previous case.
      ASSERT_TRUE(rig.ApplyStyle("1|" + Package(style, c.item, int(c.type)))) << name;
      const Image out = rig.Run();
      const Region changed = Changed(out, rig.picture(), 2);
      // This check has to go with the next one: ShareInside gives 1.0 when nothing changed, so an
      // item that draws nothing would pass on share alone.
      EXPECT_GE(Count(changed), c.minChanged) << name;
      EXPECT_GE(ShareInside(changed, c.region), 0.95) << name;
      std::printf("%s: %zu pixels changed, %.1f %% in its region\n", name.c_str(), Count(changed),
                  100 * ShareInside(changed, c.region));
      // Up to 5 % of the changed pixels may spill out of the item's region, but none may land
      // where outsideMask is set.
      size_t off = 0;
      for (size_t i = 0; i < changed.size(); ++i) off += changed[i] && r.outsideMask[i] ? 1 : 0;
      EXPECT_EQ(off, 0u) << name << " changed pixels off the face";
      // HasFailure covers the whole test so far, so after the first failure the images of later
      // items are written too.
      if (HasFailure()) vesk::test::WriteForReview("makeup_item_" + name, out);
    }
  }
}

TEST_F(MakeupQuality, LipsTakeThePackageColourAndTeethKeepTheirs) {
  MAKEUP_NEED_PORTRAIT(face);
  MakeupRig rig(*face);
  const skin_test::FaceRegions& r = face->regions;
  const int w = rig.width(), h = rig.height();
  for (const char* style : {"natural", "office", "evening"}) {
    ASSERT_TRUE(rig.ApplyStyle("1|" + Package(style, "lip", 6)));
    // The target colour is read from the loaded material, so this must follow ApplyStyle; a
    // package with a new colour needs no change here.
    const vesk::Color target = rig.stage().MakeupItemController->Item(MakeupType::Lip)->MakeupItemData[0].Mats[0]->GetColor(
        "_MakeupColor2");
    const Image out = rig.Run();
    double before[3] = {}, after[3] = {};
    int lipPixels = 0, worstTooth = 0, teethPixels = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t *a = out.pixel(x, y), *b = rig.picture().pixel(x, y);
        // Only pixels that are clearly lip and hardly tooth enter the averages, so blended edges
        // do not pull the mean.
        if (r.lips.at(x, y) > 0.6f && r.teeth.at(x, y) < 0.02f) {
          ++lipPixels;
          for (int c = 0; c < 3; ++c) before[c] += b[c], after[c] += a[c];
        }
        if (r.teeth.at(x, y) > 0.5f) {
          ++teethPixels;
          for (int c = 0; c < 3; ++c) worstTooth = std::max(worstTooth, std::abs(int(a[c]) - int(b[c])));
        }
      }
    }
    // Too few pixels would make the averages meaningless, and zero would divide by zero below.
    ASSERT_GT(lipPixels, 50) << style;
    ASSERT_GT(teethPixels, 50) << style;
    const double t[3] = {target.r * 255.0, target.g * 255.0, target.b * 255.0};
    double gapBefore = 0, gapAfter = 0;
    for (int c = 0; c < 3; ++c) {
      // Sums squared channel differences between the mean lip colour and the target; the root is
      // taken later. Starting 40 away from the target, the lips must end at most 20 away.
      gapBefore += std::pow(before[c] / lipPixels - t[c], 2);
      gapAfter += std::pow(after[c] / lipPixels - t[c], 2);
    }
    EXPECT_LE(std::sqrt(gapAfter), 0.5 * std::sqrt(gapBefore)) << style;
    EXPECT_LE(worstTooth, 2) << style;
    std::printf("lips, %s: %.0f %% of the way to the package colour; teeth within %d/255\n", style,
                100 * (1 - std::sqrt(gapAfter / gapBefore)), worstTooth);
  }
}

TEST_F(MakeupQuality, ABrokenOrHostilePackageIsRefusedAndTheRestOfTheStyleApplies) {
  MAKEUP_NEED_PORTRAIT(face);
  MakeupRig rig(*face);
  // The process id keeps test binaries that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("vesk_makeup_hostile_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is handed out.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return (dir / name).string();
  };
  const auto zip = [](std::vector<vesk::ZipEntry> entries) { return vesk::WriteZipArchive(entries); };
  const auto text = [](const std::string& name, const std::string& s) { return vesk::ZipEntry{name, {s.begin(), s.end()}}; };
  const std::string lipJson = R"({"version": 1, "object": {"name": "x", "children": [{"name": "Mats", "children": [
      {"name": "l", "material": {"shader": "SHADER", "textures": {"_MainTex": "lip.png"}}}]}]}})";
  const auto withShader = [&](const std::string& shader) {
    std::string j = lipJson;
    // Replaces the six letters of the placeholder in a copy. The search is case-sensitive, so the
    // "shader" key before it is not hit.
    j.replace(j.find("SHADER"), 6, shader);
    return j;
  };
  std::vector<vesk::ZipEntry> many;
  for (int i = 0; i < 10000; ++i) many.push_back(text(std::string("e").append(std::to_string(i)), ""));
  auto huge = zip({text("big.bin", std::string(1000, 'z'))});
  // The one entry claims 1 GB in both its headers.
  for (size_t i = 0; i + 4 <= huge.size(); ++i) {
    const uint32_t gb = 1u << 30;
    // In a ZIP the unpacked size sits 22 bytes into a local header (PK 3 4) and 24 bytes into a
    // central one (PK 1 2).
    if (huge[i] == 'P' && huge[i + 1] == 'K' && huge[i + 2] == 3 && huge[i + 3] == 4) std::memcpy(&huge[i + 22], &gb, 4);
    if (huge[i] == 'P' && huge[i + 1] == 'K' && huge[i + 2] == 1 && huge[i + 3] == 2) std::memcpy(&huge[i + 24], &gb, 4);
  }
  const std::string notPng = "GIF89a....";

  struct Case {
    const char* what;
    std::string path;
    const char* reason;
  } cases[] = {
      {"absent file", (dir / "absent.zip").string(), "the file cannot be read"},
      {"not a ZIP", write("plain.zip", std::vector<uint8_t>(300, 'a')), "not a readable ZIP"},
      {"entry ../x", write("escape.zip", zip({text("../x", "boo")})), "unsafe entry name"},
      {"unknown shader", write("shader.zip", zip({text("package.json", withShader("Custom/Evil"))})), "unknown shader"},
      {"10 000 entries", write("many.zip", zip(many)), "10000 entries"},
      {"1 GB unpacked entry", write("huge.zip", huge), "unpacks to 1073741824 bytes"},
      {"texture not a PNG",
       write("gif.zip", zip({text("package.json", withShader("VeskEditEngine/Makeup/Shader/Lip")), text("lip.png", notPng)})),
       "is not a PNG"},
  };
  for (const Case& c : cases) {
    vesk::test::LogCapture log;
    // Each style pairs the bad lip package with a good brow package. ApplyStyle must still return
    // true: a refused package counts as dealt with and does not hold up the style.
    ASSERT_TRUE(rig.ApplyStyle("1|" + c.path + ",6|natural_brow.zip,1")) << c.what;
    EXPECT_FALSE(rig.stage().MakeupItemController->Item(MakeupType::Lip)->enabled()) << c.what;
    EXPECT_TRUE(rig.stage().MakeupItemController->Item(MakeupType::Eyebrow)->enabled()) << c.what;
    EXPECT_TRUE(log.contains(c.reason)) << c.what;
    EXPECT_TRUE(log.contains("加载风格妆Assetbundle 失败 " + c.path)) << c.what;
  }
  std::filesystem::remove_all(dir);
}

TEST_F(MakeupQuality, OneDrawPerItemTwoForBlusherAndLens) {
  MAKEUP_NEED_PORTRAIT(face);
  MakeupRig rig(*face);
  ASSERT_TRUE(rig.ApplyStyle("1|" + BundledStyle("office")));
  // Read after the style has loaded, so draws issued during loading stay out of the difference of
  // 13. A blit added to Run would change that number.
  const uint64_t before = vesk::gl::DrawsIssued();
  rig.Run();
  // Nine items, the blusher and the second pupil once more, the copy to the output, and
  // the rig's own copy of the picture into the target.
  EXPECT_EQ(vesk::gl::DrawsIssued() - before, 9u + 2u + 1u + 1u);
}

}  // namespace
}  // namespace makeup_test
