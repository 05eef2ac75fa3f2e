#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit_scene/edit_main_step_info.h"
#include "platform/runtime/task.h"

namespace VeskEditEngine::Common {
class VeskCacheFolder;
}
namespace VeskEditEngine::StepControl {
template <class T>
class StepManagerBasic;
}

namespace VeskEditEngine::Message {

struct EditSceneParts;

// The main edit history: whole pictures of final renders, kept as PNG files in the history
// folder, with undo and redo that bring a picture back as the working image.
class MainHistory {
 public:
  using MainStepManager = StepControl::StepManagerBasic<EditMainStepInfo>;

  explicit MainHistory(EditSceneParts& parts);
  ~MainHistory();
  MainHistory(const MainHistory&) = delete;
  MainHistory& operator=(const MainHistory&) = delete;

  // Host messages.
  void InitializeStep();
  void MainMoveNext();
  void MainMovePrevious();
  void RequestMainStepDetailInfo();

  // Records the final picture as a new entry at the end of the frame.
  vesk::Task SaveFileToStep(bool isReportToNative);
  // Ends the history and deletes its folder.
  void Cleanup();

  // The history folder: the persistent data folder + "/editMain_history/".
  static std::string MainHistoryFolder();
  // What RequestMainStepDetailInfo hands on: "Channel,path" of each entry before the
  // current one, joined by "|"; empty without a history.
  std::string MainStepDetail() const;
  // The step list; null before InitializeStep.
  const MainStepManager* steps() const { return stepManager.get(); }
  bool HasEntries() const;
  // The entries in order; empty before InitializeStep.
  std::vector<EditMainStepInfo> entries() const;
  const std::string& historyFolder() const { return folder; }

 private:
  vesk::Task ResumeToFile(EditMainStepInfo info);
  void ReportEditMainStepManagerState(bool isCanPrevious, bool isCanNext);

  EditSceneParts& parts_;
  std::unique_ptr<Common::VeskCacheFolder> cacheFolder;
  std::unique_ptr<MainStepManager> stepManager;
  std::string folder;
  int32_t fileIndex = 0;
};

}  // namespace VeskEditEngine::Message
