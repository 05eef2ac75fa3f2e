#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk {
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::Common {

// A private folder of step files: wiped and created fresh on construction, deleted with
// everything in it by Cleanup. Pictures go through TextureSaver (encoded here, written in
// the background); every other read and write is synchronous and first waits for a
// background write of the same file, so nothing ever sees a half-written picture.
//
// File names are single names inside the folder: a name that is empty, ".", "..", or
// holds a separator is refused with an error line and a false completion. Completions
// are optional and run on the main thread before the call returns. Main thread only.
class VeskCacheFolder {
 public:
  using FileCompletion = std::function<void(const std::string& fileName, bool success)>;
  using DeleteCompletion = std::function<void(bool deleted)>;
  using BytesCompletion =
      std::function<void(const std::string& fileName, std::span<const uint8_t> bytes, bool found)>;
  using TextCompletion =
      std::function<void(const std::string& fileName, const std::string& text, bool found)>;

  // Empty: no folder. Otherwise the folder is deleted when it exists, then created;
  // `targetFolderPath` should end with "/", since file names are appended to it as they are.
  explicit VeskCacheFolder(std::string targetFolderPath);
  ~VeskCacheFolder() = default;
  VeskCacheFolder(const VeskCacheFolder&) = delete;
  VeskCacheFolder& operator=(const VeskCacheFolder&) = delete;

  std::string fileNameToFullPath(std::string_view fileName) const { return FolderPath + std::string(fileName); }
  bool hasFolder() const { return cacheFolder.has_value(); }

  // JPEG at quality 100 of a CPU texture or a render target; `compelted(fileName,
  // success)` right away, while the file is still being written.
  void SaveTextureContent(const std::string& fileName, vesk::Texture* textureContent,
                          FileCompletion compelted = {});
  void SaveTextureContentForceInTavo(const std::string& fileName, vesk::Texture* textureContent,
                                     FileCompletion compelted = {}) {
    SaveTextureContent(fileName, textureContent, std::move(compelted));
  }
  // Deletes the file, then saves the new picture under its name. When there was no file
  // to delete this logs and stops without calling `compelted`.
  void ReplaceTextureContent(const std::string& fileName, vesk::Texture* newTextureContent,
                             FileCompletion compelted = {});
  // Decodes the file and stretches it over the target; `compelted(fileName, drawn)`.
  // A missing or undecodable file leaves the target as it was and gives false.
  void ReadSavedTextureContentAndFillToTargetRenderTexture(vesk::RenderTexture* renderTexture,
                                                           const std::string& fileName,
                                                           FileCompletion compelted = {});

  void DeleteFile(const std::string& fileName, DeleteCompletion compelted = {});

  // Overwrites the file; `compelted(fileName, the file exists afterwards)`. Empty content
  // writes nothing and gives false.
  void SaveByteContent(const std::string& fileName, std::span<const uint8_t> byteContent,
                       FileCompletion compelted = {});
  void SaveStringContent(const std::string& fileName, std::string_view strContent,
                         FileCompletion compelted = {});
  // The bytes are wiped as soon as the completion returns: a completion that keeps them
  // copies them.
  void ReadSavedByteContent(const std::string& fileName, BytesCompletion compelted);
  void ReadSavedStringContent(const std::string& fileName, TextCompletion compelted);

  // Deletes the folder with everything in it; afterwards saves fail and reads find nothing.
  void Cleanup();

  // Pictures as lossless PNG (alpha kept), their completions once the file is on disk or
  // has failed to get there; JPEG, completed at once, otherwise.
  bool losslessPictures = false;

  // The folder, while it exists (absent for an empty path, a folder that could not be
  // made, and after Cleanup).
  std::optional<std::string> cacheFolder;
  // The path given at construction, unchanged.
  const std::string FolderPath;

 private:
  // The full path of a usable file name, waiting for its background write; nothing
  // (logged for a refused name) when there is no folder or the name is refused.
  void SavePicture(vesk::Texture* texture, const std::string& path, const std::string& fileName,
                   FileCompletion compelted);
  std::optional<std::string> Resolve(std::string_view fileName, std::string_view operation) const;
};

}  // namespace VeskEditEngine::Common
