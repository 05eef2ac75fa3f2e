/*
 * Keeps step pictures, bytes and strings as files in one folder, with cacheFolder set only while
 * that folder may be used. An operation first turns its file name into a full path through
 * Resolve, and an empty result there leads to a failed outcome. Pictures are handed to
 * TextureSaver and reach the disk later, so reads, deletes and byte writes wait for that path
 * before they touch the file. The constructor and Cleanup delete the whole folder and therefore
 * wait for all pending writes under it.
 */
#include "history/vesk_cache_folder.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "history/texture_files.h"
#include "history/texture_saver.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/file_system.h"
#include "platform/io/path.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Common {
namespace fs = vesk::FileSystem;

namespace {

// One name inside the folder: no way out of it and no sub-folders.
bool IsPlainFileName(std::string_view fileName) {
  // The slash test stops names such as "a/b.jpg", which stay inside the folder but would need a
  // sub-folder that nobody creates.
  return vesk::Path::IsSafeRelative(fileName) && fileName.find('/') == std::string_view::npos;
}

}  // namespace

VeskCacheFolder::VeskCacheFolder(std::string targetFolderPath) : FolderPath(std::move(targetFolderPath)) {
  // With an empty path cacheFolder stays unset, so nothing is deleted here and later operations
  // end in Resolve.
  if (FolderPath.empty()) return;
  // Pictures of an earlier owner of this folder may still be on their way to the disk.
  TextureSaver::Instance().WaitForWritesUnder(FolderPath);
  // If the old folder cannot be deleted, creation is not tried and cacheFolder stays unset. Files
  // left by an earlier owner are then never read back as if they belonged to this one.
  if (!fs::DeleteDirectory(FolderPath) || !fs::CreateDirectories(FolderPath)) {
    VeskLogger::LogError("Cache folder " + FolderPath + " could not be made afresh; its files will not be kept");
    return;
  }
  cacheFolder = FolderPath;
}

// The folder is checked before the name, so after Cleanup even a bad name gives nothing without a
// log line. No separator is added: "cache/" and "a.jpg" give "cache/a.jpg", while "cache" would
// give "cachea.jpg". This neither waits for a pending write nor looks for the file, so callers
// that touch the file must do both themselves.
std::optional<std::string> VeskCacheFolder::Resolve(std::string_view fileName, std::string_view operation) const {
  if (!cacheFolder) return std::nullopt;
  if (!IsPlainFileName(fileName)) {
    VeskLogger::LogError(std::string(operation) + ": cache file name \"" + std::string(fileName) +
                         "\" refused, it must be a plain name inside " + FolderPath);
    return std::nullopt;
  }
  return fileNameToFullPath(fileName);
}

void VeskCacheFolder::SaveTextureContent(const std::string& fileName, vesk::Texture* textureContent,
                                         FileCompletion compelted) {
  const std::optional<std::string> path = Resolve(fileName, "SaveTextureContent");
  if (!path || textureContent == nullptr) {
    // TextureSaver is not reached on this branch, so the completion has to be called here.
    if (compelted) compelted(fileName, false);
    return;
  }
  SavePicture(textureContent, *path, fileName, std::move(compelted));
}

// The format is chosen at each save, so changing losslessPictures affects later pictures only, and
// the extension in the file name plays no part. A PNG completion can run after this function has
// returned, which is why the lambda owns its copies of the name and the callback.
void VeskCacheFolder::SavePicture(vesk::Texture* texture, const std::string& path, const std::string& fileName,
                                  FileCompletion compelted) {
  // The owner hears its own file name back, not the full path.
  auto completion = [fileName, compelted = std::move(compelted)](const std::string&, bool success) {
    if (compelted) compelted(fileName, success);
  };
  if (losslessPictures) {
    TextureSaver::Instance().SavePngWhenWrittenAsync(texture, path, std::move(completion));
  } else {
    TextureSaver::Instance().SaveTextureRawDataToFileAsync(texture, path, std::move(completion), true);
  }
}

void VeskCacheFolder::ReplaceTextureContent(const std::string& fileName, vesk::Texture* newTextureContent,
                                            FileCompletion compelted) {
  // This path is built before the name is checked and serves the log line only; the save below
  // uses the result of Resolve.
  VeskLogger::Log("替换笔刷纹理：" + fileNameToFullPath(fileName));
  const std::optional<std::string> path = Resolve(fileName, "ReplaceTextureContent");
  if (!path || newTextureContent == nullptr) {
    VeskLogger::Log("替换笔刷文件出错！");
    if (compelted) compelted(fileName, false);
    return;
  }
  bool deleted = false;
  // DeleteFile calls its completion before it returns, so the local captured by reference is still
  // alive and is filled in by the next line. It also waits for a queued write of this name, which
  // keeps the old picture from landing over the new one.
  DeleteFile(fileName, [&deleted](bool gone) { deleted = gone; });
  if (!deleted) {
    VeskLogger::Log("删除笔刷文件出错！" + fileName);
    return;
  }
  SavePicture(newTextureContent, *path, fileName, std::move(compelted));
}

void VeskCacheFolder::ReadSavedTextureContentAndFillToTargetRenderTexture(vesk::RenderTexture* renderTexture,
                                                                          const std::string& fileName,
                                                                          FileCompletion compelted) {
  VeskLogger::Log("开始读取指定纹理：" + fileNameToFullPath(fileName));
  bool result = false;
  if (const std::optional<std::string> path = Resolve(fileName, "ReadSavedTextureContent")) {
    // The wait must come before the existence check: a picture still in the queue may have no file
    // under its real name yet and would be taken for missing.
    TextureSaver::Instance().WaitForWrite(*path);
    if (fs::FileExists(*path)) {
      // Tested inside the existence check, so a null target is logged only when there was a
      // picture to draw.
      if (renderTexture == nullptr) {
        VeskLogger::LogError("ReadSavedTextureContent: no render target to draw " + *path + " into");
      } else if (std::unique_ptr<vesk::Texture2D> picture = TextureFiles::ImagePathToTexture2D(
                     *path, vesk::TextureWrapMode::Clamp, vesk::FilterMode::Point)) {
        // An undecodable file leaves the target as it was, and the owner hears false.
        const vesk::ActiveTargetScope keepActive;
        vesk::Graphics::Blit(picture.get(), renderTexture);
        VeskLogger::Log("纹理读取成功：" + *path);
        result = true;
      }
    }
  }
  if (compelted) compelted(fileName, result);
}

void VeskCacheFolder::DeleteFile(const std::string& fileName, DeleteCompletion compelted) {
  bool deleted = false;
  if (const std::optional<std::string> path = Resolve(fileName, "DeleteFile")) {
    TextureSaver::Instance().WaitForWrite(*path);
    if (fs::FileExists(*path)) {
      fs::DeleteFile(*path);
      // Success is judged by looking at the disk again after the delete. A file that was absent
      // from the start leaves the flag false too, so true means that it was there and is now gone.
      deleted = !fs::FileExists(*path);
    }
  }
  if (compelted) compelted(deleted);
}

void VeskCacheFolder::SaveByteContent(const std::string& fileName, std::span<const uint8_t> byteContent,
                                      FileCompletion compelted) {
  bool exists = false;
  const std::optional<std::string> path = Resolve(fileName, "SaveByteContent");
  // Empty content skips the write, so an older file of the same name keeps its contents although
  // the completion hears false.
  if (path && !byteContent.empty()) {
    // A queued picture of the same name must not land on top of these bytes later.
    TextureSaver::Instance().WaitForWrite(*path);
    fs::WriteFile(*path, byteContent);
    exists = fs::FileExists(*path);
  }
  if (compelted) compelted(fileName, exists);
}

void VeskCacheFolder::SaveStringContent(const std::string& fileName, std::string_view strContent,
                                        FileCompletion compelted) {
  // The characters are viewed as bytes without a copy and without a closing zero, so "abc" becomes
  // a three-byte file. An empty string fails just as empty bytes do.
  SaveByteContent(fileName,
                  std::span(reinterpret_cast<const uint8_t*>(strContent.data()), strContent.size()),
                  std::move(compelted));
}

void VeskCacheFolder::ReadSavedByteContent(const std::string& fileName, BytesCompletion compelted) {
  std::optional<std::vector<uint8_t>> bytes;
  if (const std::optional<std::string> path = Resolve(fileName, "ReadSavedByteContent")) {
    TextureSaver::Instance().WaitForWrite(*path);
    if (fs::FileExists(*path)) bytes = fs::ReadFile(*path);
  }
  // Only an unset value counts as not found; a file read as zero bytes is still reported as found,
  // with an empty span.
  if (!bytes) {
    if (compelted) compelted(fileName, {}, false);
    return;
  }
  if (compelted) compelted(fileName, *bytes, true);
  std::fill(bytes->begin(), bytes->end(), uint8_t{0});
}

void VeskCacheFolder::ReadSavedStringContent(const std::string& fileName, TextCompletion compelted) {
  std::optional<std::string> text;
  if (const std::optional<std::string> path = Resolve(fileName, "ReadSavedStringContent")) {
    TextureSaver::Instance().WaitForWrite(*path);
    if (fs::FileExists(*path)) text = fs::ReadTextFile(*path);
  }
  if (!text) {
    if (compelted) compelted(fileName, std::string(), false);
    return;
  }
  if (compelted) compelted(fileName, *text, true);
  std::fill(text->begin(), text->end(), '\0');
}

void VeskCacheFolder::Cleanup() {
  if (!cacheFolder) return;
  // Let pending pictures land first: a write caught mid-way would fail on the vanished
  // folder or leave a stray temporary file behind.
  TextureSaver::Instance().WaitForWritesUnder(*cacheFolder);
  if (!fs::DeleteDirectory(*cacheFolder)) {
    VeskLogger::LogError("Cache folder " + *cacheFolder + " could not be deleted");
  }
  // Cleared even if the deletion failed, so that Resolve refuses further work on the leftovers and
  // a second Cleanup does nothing.
  cacheFolder.reset();
}

}  // namespace VeskEditEngine::Common
