#include "makeup/id_photo_makeup_bundle_assets_control.h"

#include <string_view>

#include "platform/resources/resources.h"

namespace VeskEditEngine::IDPhoto {

IDPhotoMakeupBundleAssetsControl::IDPhotoMakeupBundleAssetsControl() {
  const std::string_view prefix = kBundledMakeupPackages;
  for (const std::string& resource : vesk::Resources::List(prefix)) {
    const std::string name = resource.substr(prefix.size());
    if (name.find('/') == std::string::npos && !name.empty()) cameraAssetBundles[name] = resource;
  }
}

IDPhotoMakeupBundleAssetsControl::~IDPhotoMakeupBundleAssetsControl() {
  // Their owners are going: completions still to come must find nobody to call.
  for (auto& [path, loading] : loading_) loading.record->currentPath.clear();
}

void IDPhotoMakeupBundleAssetsControl::GetMakeupAsset(const std::string& path, bool async, bool /*isReuse*/,
                                                      Completion onCompleted) {
  if (const auto cached = bundleAssets.find(path); cached != bundleAssets.end()) {
    if (onCompleted) onCompleted(cached->second->Asset());
    return;
  }
  if (const auto running = loading_.find(path); running != loading_.end()) {
    running->second.waiting.push_back(std::move(onCompleted));
    return;
  }
  auto record = std::make_shared<IDPhotoMakeupBundleAsset>();
  record->currentPath = path;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  // Bundled packages stay available by name: their bytes are part of the engine, so a
  // released one is simply read again on the next request.
  if (const auto bundled = cameraAssetBundles.find(name); bundled != cameraAssetBundles.end()) {
    record->bundledResource = bundled->second;
  }
  loading_[path] = Loading{record, {std::move(onCompleted)}};

  std::weak_ptr<char> alive = alive_;
  const IDPhotoMakeupBundleAsset* id = record.get();
  auto done = [this, alive, path, id](const MakeupObject* asset) {
    if (alive.lock()) Finished(path, id, asset);
  };
  if (async) record->LoadAsync(std::move(done));
  else record->LoadSync(std::move(done));
}

void IDPhotoMakeupBundleAssetsControl::Finished(const std::string& path, const IDPhotoMakeupBundleAsset* record,
                                                const MakeupObject* asset) {
  const auto it = loading_.find(path);
  if (it == loading_.end() || it->second.record.get() != record) return;  // released meanwhile
  Loading loading = std::move(it->second);
  loading_.erase(it);
  bundleAssets[path] = loading.record;
  for (Completion& c : loading.waiting) {
    if (c) c(asset);
  }
}

void IDPhotoMakeupBundleAssetsControl::ReleaseAllMaekupAsset() {
  for (auto& [path, record] : bundleAssets) record->Clean();
  bundleAssets.clear();
  // Loads in flight become stale: each is dropped when it lands and its requests hear
  // nothing came.
  std::map<std::string, Loading> running = std::move(loading_);
  loading_.clear();
  for (auto& [path, loading] : running) {
    loading.record->currentPath.clear();
    for (Completion& c : loading.waiting) {
      if (c) c(nullptr);
    }
  }
}

}  // namespace VeskEditEngine::IDPhoto
