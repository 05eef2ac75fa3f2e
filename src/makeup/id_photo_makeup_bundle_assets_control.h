#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "makeup/id_photo_makeup_bundle_asset.h"

namespace VeskEditEngine::IDPhoto {

// Resource folder of the packages bundled in the engine; a request whose file name is one
// of theirs takes the bundled package instead of reading a file.
inline constexpr const char* kBundledMakeupPackages = "makeup/packages/";

// The makeup packages of one makeup controller, cached by path and shared by its items.
class IDPhotoMakeupBundleAssetsControl {
 public:
  using Completion = IDPhotoMakeupBundleAsset::Completion;

  // Package name -> resource path of every package bundled in the engine.
  std::map<std::string, std::string> cameraAssetBundles;
  std::map<std::string, std::shared_ptr<IDPhotoMakeupBundleAsset>> bundleAssets;

  IDPhotoMakeupBundleAssetsControl();
  // Loads still in flight finish without calling anyone back.
  ~IDPhotoMakeupBundleAssetsControl();
  IDPhotoMakeupBundleAssetsControl(const IDPhotoMakeupBundleAssetsControl&) = delete;
  IDPhotoMakeupBundleAssetsControl& operator=(const IDPhotoMakeupBundleAssetsControl&) = delete;

  // Delivers the makeup object of the package at `path` (or nothing) to `onCompleted`:
  // at once from the cache, else when its load finishes. Requests for a path already
  // loading join that load, each getting its own completion. A failed load is cached too.
  void GetMakeupAsset(const std::string& path, bool async, bool isReuse, Completion onCompleted);
  // Unloads every package; loads in flight are answered with nothing.
  void ReleaseAllMaekupAsset();

  bool isLoading(const std::string& path) const { return loading_.count(path) != 0; }

 private:
  struct Loading {
    std::shared_ptr<IDPhotoMakeupBundleAsset> record;
    std::vector<Completion> waiting;
  };
  void Finished(const std::string& path, const IDPhotoMakeupBundleAsset* record, const MakeupObject* asset);

  std::map<std::string, Loading> loading_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace VeskEditEngine::IDPhoto
