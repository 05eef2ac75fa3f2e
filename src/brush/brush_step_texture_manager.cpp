/*
 * Each saved picture goes to the cache folder first and joins the base class's step list, as its
 * file name, only when the write reports success. Moves take a name from that list and draw its
 * file into the target, or draw DefaultTexture for the marker record. While a save is pending, the
 * source render texture stands in for the current step. Cleanup cuts off pending saves and ends
 * recording for good.
 */
#include "brush/brush_step_texture_manager.h"

#include <utility>

#include "history/vesk_cache_folder.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/io/app_folders.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Brush {
namespace {

// Sets a move flag for the length of a move, also when a completion raises.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

BrushStepTextureManager::BrushStepTextureManager(vesk::Texture* defa, std::string moduleName_, int32_t maxStepCount)
    : StepManagerBasic(maxStepCount), DefaultTexture(defa), moduleName(std::move(moduleName_)) {
  // The marker goes in first, so undoing every saved step leads back to the unedited picture.
  newCacheObject(kDefaultTexture, true);
  cacheFolder = std::make_shared<Common::VeskCacheFolder>(vesk::AppFolders::TemporaryCachePath() + "/" +
                                                          moduleName + "/");
  cacheFolder->losslessPictures = true;
}

// A virtual call in a destructor runs this class's own version; after an explicit Cleanup it finds
// no folder and deletes nothing more.
BrushStepTextureManager::~BrushStepTextureManager() { Cleanup(); }

bool BrushStepTextureManager::IsBusy() const {
  // The pending completion marks a running save. Any move flag hides it, so a completion called
  // from within a move sees the manager as not busy.
  return currentCachingCompletedAction && !MovePreviousProcessing && !moveNextProcessing && !currentProcessing;
}

std::string BrushStepTextureManager::folderPath() const { return cacheFolder ? cacheFolder->FolderPath : ""; }

void BrushStepTextureManager::NewStepTexture(vesk::RenderTexture* rt, std::function<void()> completed) {
  if (!cacheFolder) {
    VeskLogger::LogError("BrushStepTextureManager: a step was saved after Cleanup; nothing recorded");
    if (completed) completed();
    return;
  }
  // The number goes up even when the save later fails, so a file name is not used twice; the first
  // one ends in 0.
  const int32_t n = ++cacheIndex_;
  currentCachedStepRenderTexture = rt;
  // Never empty while the save runs, so IsBusy holds even for a caller without completion.
  currentCachingCompletedAction = completed ? std::move(completed) : [] {};
  const std::string fileName = moduleName + "_brush_cache_" + std::to_string(n);
  // The callback may arrive after Cleanup or destruction, so it tests this before touching any
  // member.
  const std::weak_ptr<char> alive = lifetime_;
  cacheFolder->SaveTextureContentForceInTavo(fileName, rt, [this, alive](const std::string& name, bool success) {
    if (alive.expired()) return;
    if (success) {
      // Redo steps go only after a successful write; a failed save leaves the history as it was.
      RemoveStepIndexAfterComs(CurrentStepIndex());
      newCacheObject(name, true);
    } else {
      VeskLogger::LogError("BrushStepTextureManager: step picture " + name + " was not written; no step added");
    }
    currentCachedStepRenderTexture = nullptr;
    // Moved out and cleared before it runs, so the completion sees the manager idle and can start
    // the next save without overwriting the function being executed.
    const std::function<void()> done = std::move(currentCachingCompletedAction);
    currentCachingCompletedAction = nullptr;
    done();
  });
}

void BrushStepTextureManager::MovePrevious(vesk::RenderTexture* target, MoveCompleted completed) {
  if (!completed || !_cacheList) return;
  // The flag stays set until `completed` has returned, since DrawRecord calls it inside this
  // scope.
  FlagScope moving(MovePreviousProcessing);
  DrawRecord(StepManagerBasic::MovePrevious(), target, completed);
}

void BrushStepTextureManager::MoveNext(vesk::RenderTexture* target, MoveCompleted completed) {
  if (!completed || !_cacheList) return;
  FlagScope moving(moveNextProcessing);
  DrawRecord(StepManagerBasic::MoveNext(), target, completed);
}

void BrushStepTextureManager::Current(vesk::RenderTexture* target, MoveCompleted completed) {
  if (!completed || !_cacheList) return;
  FlagScope restoring(currentProcessing);
  // The newest picture is not in the step list yet, so it is copied straight from its source
  // instead of showing the step before it.
  if (currentCachedStepRenderTexture != nullptr) {
    vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
    vesk::Graphics::Blit(currentCachedStepRenderTexture, target);
    completed(true);
  } else {
    DrawRecord(StepManagerBasic::Current(), target, completed);
  }
}

void BrushStepTextureManager::DrawRecord(const std::string& record, vesk::RenderTexture* target,
                                         const MoveCompleted& completed) {
  // An empty record means there is no step to move to, and `completed` is not called.
  if (record.empty()) return;
  if (record == kDefaultTexture) {
    if (DefaultTexture != nullptr && target != nullptr) {
      vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
      vesk::Graphics::Blit(DefaultTexture, target);
    }
    completed(DefaultTexture != nullptr && target != nullptr);
    return;
  }
  bool found = false;
  // The callback writes to a local by reference and `found` is read right after, so this relies on
  // the read finishing before the call returns.
  cacheFolder->ReadSavedTextureContentAndFillToTargetRenderTexture(
      target, record, [&found](const std::string&, bool drawn) { found = drawn; });
  if (!found) VeskLogger::LogError("BrushStepTextureManager: step picture " + record + " is missing or unreadable");
  completed(found);
}

void BrushStepTextureManager::OnCachedObjectsDeleted(std::vector<std::string>& deletedCacheObj) {
  if (!cacheFolder) return;
  for (const std::string& record : deletedCacheObj) {
    // The marker record has no file to delete.
    if (!record.empty() && record != kDefaultTexture) cacheFolder->DeleteFile(record);
  }
}

void BrushStepTextureManager::Cleanup() {
  // Replacing the token first makes every pending save expire; their completions are dropped
  // without being called.
  lifetime_ = std::make_shared<char>(0);
  // Runs while cacheFolder is still set, so that OnCachedObjectsDeleted can reach the files if it
  // is called from here.
  StepManagerBasic::Cleanup();
  moduleName.clear();
  currentCachedStepRenderTexture = nullptr;
  currentCachingCompletedAction = nullptr;
  DefaultTexture = nullptr;
  if (cacheFolder) cacheFolder->Cleanup();
  // A null folder is the closed state: NewStepTexture then only logs and completes, and folderPath
  // returns "".
  cacheFolder.reset();
  MovePreviousProcessing = moveNextProcessing = currentProcessing = false;
}

}  // namespace VeskEditEngine::Brush
