/*
 * Loads one makeup package in two steps: reading and decoding, which may run on the worker, then
 * the upload in Take. LoadAsync passes a shared Loaded record from the first step to FinishAsync,
 * which drops stale results, uploads good ones and falls back to LoadSync on failure. Whichever
 * way a load ends, a completion that was given is called once, with null if there is no makeup
 * object.
 */
#include "makeup/id_photo_makeup_bundle_asset.h"

#include <optional>

#include "makeup/makeup_package.h"
#include "platform/io/file_system.h"
#include "platform/log/vesk_logger.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"

namespace VeskEditEngine::IDPhoto {

// Filled by the reading step and emptied by the finishing step, so the two take turns with it and
// it needs no lock.
struct IDPhotoMakeupBundleAsset::Loaded {
  std::optional<std::vector<uint8_t>> bytes;  // a bundled package's bytes, read on the main thread
  std::optional<MakeupPackageData> data;
  std::string error;
};

namespace {

// Worker side: no GL, no engine state.
void ReadPackage(const std::string& path, std::optional<std::vector<uint8_t>>& bytes, std::optional<MakeupPackageData>& data,
                 std::string& error) {
  const MakeupPackageLimits limits;
  // Bytes already there came from a bundled resource, and then the path is not read at all.
  if (!bytes) bytes = vesk::FileSystem::ReadFile(path, limits.zip.maxArchiveBytes);
  if (!bytes) {
    error = "the file cannot be read";
    return;
  }
  data = ReadMakeupPackage(*bytes, error, limits);
  // Frees the archive once it is decoded, so it does not sit in memory until the upload.
  bytes.reset();
}

}  // namespace

bool IDPhotoMakeupBundleAsset::Take(Loaded& loaded) {
  if (!loaded.data) return false;
  // Replaces an earlier bundle even when the upload fails; Asset() then returns null.
  currentBundle = MakeupBundle::Upload(*loaded.data, loaded.error);
  loaded.data.reset();
  return currentBundle != nullptr;
}

void IDPhotoMakeupBundleAsset::LoadAsync(Completion onCompleted) {
  // Remembers which path this load is for; FinishAsync compares it with currentPath to notice a
  // release.
  loadPath = currentPath;
  VeskLogger::Log("==========> Asset Bundle 异步加载 " + loadPath);
  auto loaded = std::make_shared<Loaded>();
  if (!bundledResource.empty()) loaded->bytes = vesk::Resources::Read(bundledResource);

  vesk::Runtime* runtime = vesk::Runtime::Current();
  const std::string path = loadPath;
  auto job = [loaded, path] { ReadPackage(path, loaded->bytes, loaded->data, loaded->error); };
  auto self = shared_from_this();
  // Copied, not moved: a refused job still completes through the fallback below.
  auto finish = [self, loaded, onCompleted](bool) { self->FinishAsync(*loaded, onCompleted); };
  // Submit returns 0 when it refuses the job.
  if (runtime == nullptr || runtime->worker().Submit(std::move(job), std::move(finish)) == 0) {
    // No worker to hand the work to: it runs here, and the completion still comes later.
    ReadPackage(path, loaded->bytes, loaded->data, loaded->error);
    if (runtime) {
      runtime->mainThread().Post([self, loaded, onCompleted] { self->FinishAsync(*loaded, onCompleted); });
    } else {
      // With no runtime there is no queue to post to, so here the completion runs before LoadAsync
      // returns.
      FinishAsync(*loaded, onCompleted);
    }
  }
}

void IDPhotoMakeupBundleAsset::FinishAsync(Loaded& loaded, const Completion& onCompleted) {
  // Releasing the packages clears currentPath, so the two differ and the decoded data is thrown
  // away without an upload.
  if (currentPath != loadPath) {
    loaded.data.reset();
    if (onCompleted) onCompleted(nullptr);
    VeskLogger::Log("==========> Asset Bundle 异步加载失败 " + loadPath + ",cPath :" + currentPath);
    return;
  }
  if (!Take(loaded)) {
    VeskLogger::LogWarning("IDPhotoMakeupBundleAsset: " + loadPath + " refused: " + loaded.error);
    VeskLogger::Log("==========> Asset Bundle 异步加载失败, 进入同步加载一次：" + loadPath);
    // The retry reads and decodes on this thread and calls the completion itself; going on after
    // it would call it twice.
    LoadSync(onCompleted);
    return;
  }
  VeskLogger::Log("==========> Asset Bundle 资源加载成功 " + loadPath);
  if (onCompleted) onCompleted(Asset());
}

void IDPhotoMakeupBundleAsset::LoadSync(Completion onCompleted) {
  Loaded loaded;
  if (!bundledResource.empty()) loaded.bytes = vesk::Resources::Read(bundledResource);
  ReadPackage(currentPath, loaded.bytes, loaded.data, loaded.error);
  if (!Take(loaded)) {
    VeskLogger::LogError("==========> Asset Bundle 同步加载失败！" + currentPath + " (" + loaded.error + ")");
  }
  if (onCompleted) onCompleted(Asset());
}

// Pointers obtained from Asset() come from this bundle and must not be used afterwards.
void IDPhotoMakeupBundleAsset::Clean() { currentBundle.reset(); }

}  // namespace VeskEditEngine::IDPhoto
