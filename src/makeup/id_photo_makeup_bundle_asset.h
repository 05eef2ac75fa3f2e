#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "makeup/makeup_bundle.h"

namespace VeskEditEngine::IDPhoto {

// One makeup package, found by its path: a file, or a package bundled in the engine's
// assets (`bundledResource`). Loading reads, unzips and decodes on the worker and uploads
// on the main thread; the completion runs on the main thread one or more frames later.
class IDPhotoMakeupBundleAsset : public std::enable_shared_from_this<IDPhotoMakeupBundleAsset> {
 public:
  using Completion = std::function<void(const MakeupObject*)>;

  std::string currentPath;
  std::unique_ptr<MakeupBundle> currentBundle;
  std::string loadPath;
  std::string bundledResource;  // resource path of a bundled package; empty for a file

  // The makeup object (the package's first scene object), or nothing.
  const MakeupObject* Asset() const { return currentBundle ? &currentBundle->object() : nullptr; }

  // A failed asynchronous load is retried once at once; a load finishing after the path
  // changed (the package was released meanwhile) is dropped and reported as nothing.
  void LoadAsync(Completion onCompleted);
  void LoadSync(Completion onCompleted);
  // Unloads the package with everything loaded from it.
  void Clean();

 private:
  struct Loaded;
  void FinishAsync(Loaded& loaded, const Completion& onCompleted);
  // False, with the reason, when the package cannot be had.
  bool Take(Loaded& loaded);
};

}  // namespace VeskEditEngine::IDPhoto
