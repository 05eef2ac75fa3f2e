#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/step_manager_basic.h"

namespace vesk {
class RenderTexture;
class Texture;
}  // namespace vesk
namespace VeskEditEngine::Common {
class VeskCacheFolder;
}

namespace VeskEditEngine::Brush {

// The undo steps of the brush component: one whole picture per step, each a file in a
// private cache folder ("{temporary cache}/{moduleName}/"), plus the marker record
// "defaultTexture" for the unedited picture, which has no file. The n-th saved picture is
// named "{moduleName}_brush_cache_{n}". Dropped steps take their files with them.
//
// Pictures are stored losslessly (PNG) and a step is recorded only once its file is whole
// on disk: an undo gives back exactly the picture that was saved, and a failed write adds
// no step. Until the write has landed the manager is busy. Main thread only.
class BrushStepTextureManager : public StepControl::StepManagerBasic<std::string> {
 public:
  static constexpr const char* kDefaultTexture = "defaultTexture";
  using MoveCompleted = std::function<void(bool success)>;

  // `defa` is drawn for the marker record; it belongs to the caller and must outlive
  // this object (or be forgotten through Cleanup first).
  BrushStepTextureManager(vesk::Texture* defa, std::string moduleName, int32_t maxStepCount);
  ~BrushStepTextureManager() override;

  // A save is on its way and no move is running.
  bool IsBusy() const;

  // Saves `rt` as a new step after the current one (dropping any redo steps). `completed`
  // runs once the file is written or has failed; `rt` must stay alive until then.
  void NewStepTexture(vesk::RenderTexture* rt, std::function<void()> completed);
  // Undo, redo and the current step: the step's picture is drawn into the target and
  // `completed(found)` runs; without a step to move to, nothing runs. Nothing at all
  // happens without `completed`.
  void MovePrevious(vesk::RenderTexture* targetRenderTexture, MoveCompleted completed);
  void MoveNext(vesk::RenderTexture* targetRenderTexture, MoveCompleted completed);
  void Current(vesk::RenderTexture* targetRenderTexture, MoveCompleted completed);

  // Drops every step and deletes the cache folder with everything in it.
  void Cleanup() override;

  // The folder of the step files ("" after Cleanup), and the running number of the last
  // file name (-1 before the first save).
  std::string folderPath() const;
  int32_t cacheIndex() const { return cacheIndex_; }

 protected:
  void OnCachedObjectsDeleted(std::vector<std::string>& deletedCacheObj) override;

 private:
  using StepManagerBasic::MoveNext;
  using StepManagerBasic::MovePrevious;
  // Draws the picture of `record` into the target and reports; nothing for an empty record.
  void DrawRecord(const std::string& record, vesk::RenderTexture* target, const MoveCompleted& completed);

  vesk::Texture* DefaultTexture = nullptr;
  std::shared_ptr<Common::VeskCacheFolder> cacheFolder;
  std::string moduleName;
  vesk::RenderTexture* currentCachedStepRenderTexture = nullptr;
  int32_t cacheIndex_ = -1;
  std::function<void()> currentCachingCompletedAction;
  bool MovePreviousProcessing = false, moveNextProcessing = false, currentProcessing = false;
  // Saves still on their way hold a weak reference and end quietly once this is gone.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>(0);
};

}  // namespace VeskEditEngine::Brush
