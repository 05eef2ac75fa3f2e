/*
 * Exercises a folder-backed store for history pictures, bytes and text. A picture save first
 * completes towards its owner, then tells the host the full path, while the shared TextureSaver
 * writes the file in the background if an engine is running. Reads, deletes and synchronous writes
 * through the folder wait for a pending write to the same path. Tests that inspect picture files
 * directly therefore wait on the saver first, except where the save itself was synchronous. The
 * fixture's root folder, recorded host calls and log supply the evidence.
 */
#include "history/vesk_cache_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cache_fixtures.h"
#include "history/texture_saver.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"

namespace VeskEditEngine::Common {
namespace {

using test::CacheTest;
using Entry = vesk::RecordingHostChannel::Entry;
namespace fs = vesk::FileSystem;

// Every completion of a texture call, as "name:true" / "name:false".
struct Completions {
  // Calls are kept in order and compared as a whole vector, so a missing, repeated or misnamed
  // completion fails the test. The callback captures this object, which must outlive the calls
  // made with it.
  std::vector<std::string> calls;
  VeskCacheFolder::FileCompletion operator()() {
    return [this](const std::string& name, bool ok) { calls.push_back(name + (ok ? ":true" : ":false")); };
  }
};

// The host call expected after a picture save. It carries the full path, whereas the owner's
// completion gets the bare name.
Entry Saved(const std::string& path) {
  return Entry::Call("HostEditCallback", "onHistorySavedSuccess", {path, true});
}

// A listing that fails gives no names, just like an empty folder, so tests that must tell the two
// apart also check DirectoryExists.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (auto entries = fs::ListDirectory(folder)) {
    for (const auto& e : *entries) names.push_back(e.name);
  }
  return names;
}

// A missing or undecodable file gives a default image, so the caller's size check fails instead of
// the helper.
vesk::Image DecodeFile(const std::string& path) {
  const auto bytes = fs::ReadFile(path);
  if (!bytes) return {};
  return vesk::DecodeImage(*bytes, {}, path).value_or(vesk::Image{});
}

using CacheFolderTest = CacheTest;

TEST_F(CacheFolderTest, ConstructionLeavesAnEmptyFolderWhateverWasThere) {
  // Paths here are joined by plain concatenation, so root has to end with a separator. A nested
  // folder is included to show that construction clears subfolders as well as files.
  ASSERT_TRUE(fs::CreateDirectories(root + "old"));
  ASSERT_TRUE(fs::WriteTextFile(root + "StepFile_1.png", "earlier run"));
  ASSERT_TRUE(fs::WriteTextFile(root + "old/edit_brush_mask_0", "earlier run"));

  VeskCacheFolder folder(root);
  EXPECT_TRUE(folder.hasFolder());
  EXPECT_EQ(folder.FolderPath, root);
  EXPECT_TRUE(fs::DirectoryExists(root));
  EXPECT_TRUE(Listing(root).empty());
  EXPECT_EQ(folder.fileNameToFullPath("StepFile_2.png"), root + "StepFile_2.png");
}

TEST_F(CacheFolderTest, WithoutAFolderEverySaveFailsAndEveryReadFindsNothing) {
  // There are two ways to have no folder: an empty path from the start, and a real folder that was
  // cleaned up. Both must behave alike.
  VeskCacheFolder none("");
  VeskCacheFolder cleaned(root);
  cleaned.Cleanup();
  const auto picture = test::TextureOf(test::Solid(4, 4, {10, 20, 30, 255}));
  auto target = test::TargetOf(test::Solid(4, 4, {1, 2, 3, 255}));
  for (VeskCacheFolder* folder : {&none, &cleaned}) {
    SCOPED_TRACE(folder->FolderPath.empty() ? "empty path" : "after Cleanup");
    EXPECT_FALSE(folder->hasFolder());
    Completions done;
    folder->SaveTextureContent("a", picture.get(), done());
    folder->SaveByteContent("b", std::vector<uint8_t>{1, 2, 3}, done());
    folder->SaveStringContent("c", "text", done());
    folder->ReadSavedTextureContentAndFillToTargetRenderTexture(target.get(), "a", done());
    EXPECT_EQ(done.calls, (std::vector<std::string>{"a:false", "b:false", "c:false", "a:false"}));
    // Starts as true, so the false expected below proves that the callback ran.
    bool found = true;
    folder->ReadSavedByteContent("b", [&](const std::string&, std::span<const uint8_t>, bool f) { found = f; });
    EXPECT_FALSE(found);
  }
  EXPECT_FALSE(fs::DirectoryExists(root));
  // Failed saves are reported to the owner alone; the host hears nothing.
  EXPECT_TRUE(host.log().empty());
}

TEST_F(CacheFolderTest, SavesThatCannotHappenCompleteOnceWithFalseAndWriteNothing) {
  // The store sits one level below root so that a name such as "../escape" would land in root
  // itself, where the listing at the end would reveal it.
  VeskCacheFolder folder(root + "steps/");
  const auto picture = test::TextureOf(test::Solid(4, 4, {10, 20, 30, 255}));
  const auto target = test::TargetOf(test::Solid(4, 4, {10, 20, 30, 255}));
  // A texture without CPU pixels (a host's) cannot be encoded.
  const auto external = vesk::Texture2D::CreateExternalTexture(target->nativeTextureId(), 4, 4);
  const struct {
    std::string name;
    vesk::Texture* texture;
    // Null means that the log is not checked for that case, as with the absent texture.
    const char* logged;  // a fragment of the error line, when there is one
  } cases[] = {
      {"absent", nullptr, nullptr},
      {"external", external.get(), "nothing to encode"},
      {"../escape", picture.get(), "refused"},
      {"..", picture.get(), "refused"},
      {"sub/file", picture.get(), "refused"},
      {"/absolute", picture.get(), "refused"},
      {"back\\slash", picture.get(), "refused"},
      {"", picture.get(), "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Completions done;
    folder.SaveTextureContent(c.name, c.texture, done());
    EXPECT_EQ(done.calls, std::vector<std::string>{c.name + ":false"});
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << testing::PrintToString(log.texts());
    }
  }
  // Waits before listing, so that a write queued by mistake would have reached the disk and be
  // seen.
  TextureSaver::Instance().WaitForWritesUnder(root);
  EXPECT_TRUE(Listing(root + "steps/").empty());
  EXPECT_EQ(Listing(root), std::vector<std::string>{"steps"});
  EXPECT_TRUE(host.log().empty());
}

TEST_F(CacheFolderTest, ASaveCompletesWithTheOwnersNameThenTellsTheHostTheFullPath) {
  VeskCacheFolder folder(root);
  const auto cpu = test::TextureOf(test::Solid(24, 16, {200, 100, 50, 255}));
  const auto target = test::TargetOf(test::Solid(20, 30, {50, 100, 200, 255}));
  std::vector<std::string> order;
  for (auto [name, texture] : {std::pair<std::string, vesk::Texture*>{"cpu_step", cpu.get()},
                               std::pair<std::string, vesk::Texture*>{"target_step.raw", target.get()}}) {
    // Taken anew for each save: 0 before the first, 1 before the second, since the first save has
    // told the host by then.
    const size_t hostCallsBefore = host.log().size();
    // The lambda refers to locals of this loop pass, which works because the completion runs
    // before the save call returns.
    folder.SaveTextureContentForceInTavo(name, texture, [&, name = name](const std::string& got, bool ok) {
      // The owner hears first, before the host does.
      EXPECT_EQ(host.log().size(), hostCallsBefore);
      order.push_back(got + (ok ? ":true" : ":false"));
    });
  }
  EXPECT_EQ(order, (std::vector<std::string>{"cpu_step:true", "target_step.raw:true"}));
  EXPECT_EQ(host.log(), (std::vector<Entry>{Saved(root + "cpu_step"), Saved(root + "target_step.raw")}));

  // No extension is added, and the files are JPEG pictures of the textures' own sizes.
  TextureSaver::Instance().WaitForWritesUnder(root);
  EXPECT_EQ(Listing(root), (std::vector<std::string>{"cpu_step", "target_step.raw"}));
  // The two pictures differ in size and neither is square, so swapped dimensions or swapped files
  // would show.
  for (auto [name, w, h] : {std::tuple{"cpu_step", 24, 16}, std::tuple{"target_step.raw", 20, 30}}) {
    const auto bytes = fs::ReadFile(root + name);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(vesk::DetectImageFormat(*bytes), vesk::ImageFormat::Jpeg) << name;
    const vesk::Image image = DecodeFile(root + name);
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
  }
}

TEST_F(CacheFolderTest, PicturesReadBackOpaqueTheRightWayUp) {
  VeskCacheFolder folder(root);
  const vesk::Image picture = test::Quadrants(64, 48);
  vesk::Image opaque = picture;
  // Pixels are four bytes with alpha last, so indices 3, 7, 11 and so on are the alpha values.
  // JPEG stores no alpha, hence the expected picture is fully opaque whatever the source held.
  for (size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  const auto cpu = test::TextureOf(picture);
  const auto target = test::TargetOf(picture);
  for (auto [name, texture] : {std::pair<const char*, vesk::Texture*>{"cpu", cpu.get()},
                               std::pair<const char*, vesk::Texture*>{"target", target.get()}}) {
    SCOPED_TRACE(name);
    folder.SaveTextureContent(name, texture);
    // The target starts as transparent black, so a read that skipped pixels or left alpha alone
    // would not match.
    auto readBack = test::TargetOf(test::Solid(64, 48, {0, 0, 0, 0}));
    bool found = false;
    folder.ReadSavedTextureContentAndFillToTargetRenderTexture(readBack.get(), name,
                                                               [&](const std::string&, bool f) { found = f; });
    EXPECT_TRUE(found);
    // JPEG at full chroma resolution: only the quadrant edges ring a little.
    EXPECT_TRUE(vesk::test::ImagesNear(std::string("history-jpeg-") + name, test::Pixels(*readBack), opaque, 40, 1.5));
  }
  EXPECT_EQ(log.count("From Tavo :纹理读取成功：" + root + "cpu"), 1u);
}

TEST_F(CacheFolderTest, ReadsStretchThePictureOverTheTarget) {
  VeskCacheFolder folder(root);
  const auto small = test::TextureOf(test::Solid(8, 8, {240, 16, 16, 255}));
  folder.SaveTextureContent("small", small.get());
  // Going from 8x8 to 40x20 scales by 5 across and 2.5 down, so a read that kept the aspect ratio
  // would leave blue bars and fail.
  auto large = test::TargetOf(test::Solid(40, 20, {0, 0, 255, 255}));
  folder.ReadSavedTextureContentAndFillToTargetRenderTexture(large.get(), "small");
  EXPECT_TRUE(vesk::test::ImagesNear("history-stretch", test::Pixels(*large), test::Solid(40, 20, {240, 16, 16, 255}),
                                     6, 2));
}

TEST_F(CacheFolderTest, ReadingAMissingOrBrokenFileGivesFalseAndLeavesTheTarget) {
  VeskCacheFolder folder(root);
  // Written as text, so the file is found but cannot be decoded; "missing" covers the case where
  // there is no file at all.
  folder.SaveStringContent("broken", "not a picture");
  const vesk::Image before = test::Solid(8, 8, {9, 99, 199, 255});
  auto target = test::TargetOf(before);
  for (const std::string name : {"missing", "broken"}) {
    SCOPED_TRACE(name);
    log.clear();
    Completions done;
    folder.ReadSavedTextureContentAndFillToTargetRenderTexture(target.get(), name, done());
    EXPECT_EQ(done.calls, std::vector<std::string>{name + ":false"});
    // Zero tolerance, because a failed read must not touch the target at all.
    EXPECT_TRUE(vesk::test::ImagesNear("history-untouched", test::Pixels(*target), before, 0, 0));
    // A missing file is an ordinary outcome: the log must hold the line announcing the read and
    // nothing more. For a broken file just the success line is ruled out, so other messages may
    // appear.
    if (name == "missing") {
      EXPECT_EQ(log.texts(), std::vector<std::string>{"From Tavo :开始读取指定纹理：" + root + "missing"});
    } else {
      EXPECT_FALSE(log.contains("纹理读取成功"));
    }
  }
}

TEST_F(CacheFolderTest, ReplaceNeedsAnEarlierFileAndOtherwiseNeverCompletes) {
  VeskCacheFolder folder(root);
  const auto red = test::TextureOf(test::Solid(8, 8, {230, 20, 20, 255}));
  const auto blue = test::TextureOf(test::Solid(8, 8, {20, 20, 230, 255}));

  Completions done;
  folder.ReplaceTextureContent("ghost", blue.get(), done());
  // With no earlier file the replacement stops at the failed delete, and the completion is not
  // called even with false. A caller must not wait for it.
  EXPECT_TRUE(done.calls.empty());
  EXPECT_TRUE(log.contains("From Tavo :替换笔刷纹理：" + root + "ghost"));
  EXPECT_TRUE(log.contains("From Tavo :删除笔刷文件出错！ghost"));
  // No "mask" file exists yet either, but this call does complete. The null texture is therefore
  // rejected before the delete is tried.
  folder.ReplaceTextureContent("mask", nullptr, done());
  EXPECT_EQ(done.calls, std::vector<std::string>{"mask:false"});
  EXPECT_TRUE(log.contains("From Tavo :替换笔刷文件出错！"));

  // Right after its save, the file is there to be replaced: the delete waits for the write.
  done.calls.clear();
  folder.SaveTextureContent("mask", red.get());
  folder.ReplaceTextureContent("mask", blue.get(), done());
  EXPECT_EQ(done.calls, std::vector<std::string>{"mask:true"});
  auto target = test::TargetOf(test::Solid(8, 8, {0, 0, 0, 255}));
  folder.ReadSavedTextureContentAndFillToTargetRenderTexture(target.get(), "mask");
  EXPECT_TRUE(vesk::test::ImagesNear("history-replaced", test::Pixels(*target), test::Solid(8, 8, {20, 20, 230, 255}),
                                     4, 2));
  // One call for the save and one for the replacement, which notifies the host like any other
  // save. The "ghost" and null attempts add none.
  EXPECT_EQ(host.log(), (std::vector<Entry>{Saved(root + "mask"), Saved(root + "mask")}));
  EXPECT_FALSE(fs::FileExists(root + "ghost"));
}

// Reads, deletes and synchronous writes right after a save must see the save's whole
// picture, never the one before, a missing file or a part of one. Looped, with a picture
// large enough that its write takes a while, to give a missing wait every chance to show.
TEST_F(CacheFolderTest, AnyAccessRightAfterASaveSeesTheWholePicture) {
  VeskCacheFolder folder(root);
  // Shared by all rounds, so it still shows an older picture when a read begins; a read that drew
  // nothing would fail the comparison.
  auto readBack = std::make_unique<vesk::RenderTexture>(256, 256);
  // The 45 rounds give each of the three kinds of access 15 turns, all on the same file name so
  // that consecutive rounds also collide with each other.
  for (int i = 0; i < 45; ++i) {
    SCOPED_TRACE(i);
    // Noise, new every round: it makes a large file, and the previous round's picture
    // differs from it everywhere.
    const vesk::Image picture = test::Noise(256, 256, static_cast<uint32_t>(i));
    const auto texture = test::TargetOf(picture);
    folder.SaveTextureContent("step", texture.get());
    switch (i % 3) {
      case 0: {
        bool found = false;
        folder.ReadSavedTextureContentAndFillToTargetRenderTexture(readBack.get(), "step",
                                                                   [&](const std::string&, bool f) { found = f; });
        ASSERT_TRUE(found);
        ASSERT_TRUE(vesk::test::ImagesNear("history-race", test::Pixels(*readBack), picture, 48, 4));
        break;
      }
      case 1: {
        bool deleted = false;
        folder.DeleteFile("step", [&](bool d) { deleted = d; });
        ASSERT_TRUE(deleted);
        // The delete has already reported success; this wait gives a late write the chance to
        // recreate the file before the check.
        TextureSaver::Instance().WaitForWrite(root + "step");
        ASSERT_FALSE(fs::FileExists(root + "step"));  // the write did not bring it back
        break;
      }
      case 2: {
        const std::string text = "round " + std::to_string(i);
        folder.SaveStringContent("step", text);
        std::string got;
        // Reading back text rather than a picture makes the order visible: had the queued picture
        // been written last, the content would be JPEG bytes.
        folder.ReadSavedStringContent("step", [&](const std::string&, const std::string& t, bool) { got = t; });
        ASSERT_EQ(got, text);  // the picture queued before did not land on top
        break;
      }
    }
  }
  TextureSaver::Instance().WaitForWritesUnder(root);
  // The last round is 44, and 44 % 3 is 2, so the run ends with a text save and "step" is expected
  // to remain.
  EXPECT_EQ(Listing(root), std::vector<std::string>{"step"});  // no temporary files left behind
}

TEST_F(CacheFolderTest, BytesAndTextRoundTrip) {
  VeskCacheFolder folder(root);
  Completions done;
  // The zeros at the start and in the middle show that the length is taken from the span and not
  // from a terminator.
  const std::vector<uint8_t> bytes{0, 1, 2, 250, 0, 7};
  folder.SaveByteContent("data.bin", bytes, done());
  folder.SaveStringContent("note.txt", "笔刷 brush, 1.5", done());
  // Empty content counts as a failed save, for bytes and for text, and creates no file. Reading
  // such a name later finds nothing rather than an empty value.
  folder.SaveByteContent("empty.bin", std::vector<uint8_t>{}, done());
  folder.SaveStringContent("empty.txt", "", done());
  folder.SaveStringContent("../outside.txt", "x", done());
  EXPECT_EQ(done.calls, (std::vector<std::string>{"data.bin:true", "note.txt:true", "empty.bin:false",
                                                  "empty.txt:false", "../outside.txt:false"}));
  EXPECT_EQ(Listing(root), (std::vector<std::string>{"data.bin", "note.txt"}));

  std::vector<std::string> reads;
  auto readBytes = [&](const std::string& name, std::span<const uint8_t> got, bool found) {
    // A found entry records its length, so the six bytes above appear as "data.bin:6".
    reads.push_back(name + (found ? ":" + std::to_string(got.size()) : ":none"));
    if (found) {
      EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin(), bytes.end()));
    }
  };
  folder.ReadSavedByteContent("data.bin", readBytes);
  folder.ReadSavedByteContent("missing.bin", readBytes);
  auto readText = [&](const std::string& name, const std::string& text, bool found) {
    reads.push_back(name + (found ? ":" + text : ":none"));
  };
  folder.ReadSavedStringContent("note.txt", readText);
  folder.ReadSavedStringContent("missing.txt", readText);
  EXPECT_EQ(reads, (std::vector<std::string>{"data.bin:6", "missing.bin:none", "note.txt:笔刷 brush, 1.5",
                                             "missing.txt:none"}));

  // The new text is shorter than the old one, so a save that overwrote without truncating would
  // leave the old tail behind it.
  folder.SaveStringContent("note.txt", "shorter", done());
  folder.ReadSavedStringContent("note.txt", readText);
  EXPECT_EQ(reads.back(), "note.txt:shorter");
}

TEST_F(CacheFolderTest, DeleteReportsWhetherAFileWentAway) {
  VeskCacheFolder folder(root);
  folder.SaveStringContent("there", "x");
  std::vector<bool> results;
  // The first call removes the file and gives true. The second finds it gone, "missing" was not
  // there, and "../there" names nothing inside the folder, so all three give false.
  for (const char* name : {"there", "there", "missing", "../there"}) {
    folder.DeleteFile(name, [&](bool deleted) { results.push_back(deleted); });
  }
  EXPECT_EQ(results, (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(Listing(root).empty());
}

TEST_F(CacheFolderTest, CleanupDeletesTheFolderWithPicturesStillBeingWritten) {
  VeskCacheFolder folder(root);
  // Four pictures of this size make it likely that some writes are still pending when Cleanup
  // runs.
  const auto picture = test::TargetOf(test::Quadrants(512, 512));
  for (const char* name : {"p0", "p1", "p2", "p3"}) folder.SaveTextureContent(name, picture.get());
  folder.SaveStringContent("note", "x");
  // Cleared here so that the check for error lines covers the clean-up and the writes it
  // interrupts, not the saves before it.
  log.clear();
  folder.Cleanup();
  EXPECT_FALSE(fs::DirectoryExists(root));
  EXPECT_FALSE(folder.hasFolder());
  // The folder is checked again after the saver has finished, because a write that outlived
  // Cleanup could have recreated it.
  TextureSaver::Instance().WaitForWritesUnder(root);
  EXPECT_FALSE(fs::DirectoryExists(root));
  for (const auto& line : log.lines()) EXPECT_NE(line.level, vesk::log::Level::Error) << line.text;
  folder.Cleanup();  // a second clean-up has nothing left to do
}

TEST_F(CacheFolderTest, AFailedBackgroundWriteIsLogged) {
  VeskCacheFolder folder(root);
  // The folder object still believes it has a folder, so the save is accepted and the failure
  // arises in the background write.
  ASSERT_TRUE(fs::DeleteDirectory(root));  // the folder vanishes behind the owner's back
  const auto picture = test::TextureOf(test::Solid(8, 8, {1, 2, 3, 255}));
  Completions done;
  folder.SaveTextureContent("lost", picture.get(), done());
  // For a picture, true means that the save was accepted, not that the file is on disk; a later
  // write error reaches the log alone.
  EXPECT_EQ(done.calls, std::vector<std::string>{"lost:true"});  // reported before the write
  // The error line comes from the background write, so the log cannot be checked before that write
  // has ended.
  TextureSaver::Instance().WaitForWrite(root + "lost");
  EXPECT_TRUE(log.contains("Cache picture " + root + "lost could not be written"));
  EXPECT_FALSE(fs::FileExists(root + "lost"));
}

TEST_F(CacheFolderTest, AHostThatCannotBeReachedDoesNotFailTheSave) {
  VeskCacheFolder folder(root);
  // Makes the host call fail. The owner's result must stay true and no exception may escape, since
  // the picture is stored whether or not the host hears of it.
  host.SetFailure("onHistorySavedSuccess", "no such method");
  const auto picture = test::TextureOf(test::Solid(8, 8, {1, 2, 3, 255}));
  Completions done;
  EXPECT_NO_THROW(folder.SaveTextureContent("step", picture.get(), done()));
  EXPECT_EQ(done.calls, std::vector<std::string>{"step:true"});
  EXPECT_TRUE(log.contains("onHistorySavedSuccess could not reach the host"));
  TextureSaver::Instance().WaitForWrite(root + "step");
  EXPECT_TRUE(fs::FileExists(root + "step"));
}

TEST_F(CacheFolderTest, WithoutARunningEngineThePictureIsWrittenBeforeTheSaveReturns) {
  // Ends the engine before the folder is created, so that the whole save runs without one.
  runtimeScope.reset();
  ASSERT_EQ(vesk::Runtime::Current(), nullptr);
  VeskCacheFolder folder(root);
  const auto picture = test::TextureOf(test::Solid(8, 8, {1, 2, 3, 255}));
  folder.SaveTextureContent("step", picture.get());
  // Checked without waiting first: a write still in progress here would mean that the save had
  // been queued. The file can then be decoded straight from disk.
  EXPECT_FALSE(TextureSaver::Instance().IsWriting(root + "step"));
  EXPECT_EQ(DecodeFile(root + "step").width, 8);
}

}  // namespace
}  // namespace VeskEditEngine::Common
