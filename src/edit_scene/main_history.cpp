/*
 * Keeps the undo history of the main edit as a list of steps, each holding a picture file path, a
 * mode and a size, and puts a step's picture back into the working image when the host moves
 * through it. InitializeStep has to run first, because saving and moving both depend on the step
 * manager it creates. A move shifts the current step at once, while the picture is loaded later in
 * a task. Saving and loading both wait for the end of the frame, so each checks afterwards that
 * the session is still alive before touching any member.
 */
#include "edit_scene/main_history.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "algorithms/edit_extension_methold.h"
#include "components/edit_component_host.h"
#include "edit_scene/canvas_view.h"
#include "edit_scene/edit_scene_parts.h"
#include "edit_scene/final_output.h"
#include "edit_scene/main_history_png.h"
#include "edit_scene/source_intake.h"
#include "history/step_manager_basic.h"
#include "history/texture_files.h"
#include "history/vesk_cache_folder.h"
#include "host_bridge/call_edit_native_api.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/app_folders.h"
#include "platform/io/file_system.h"
#include "platform/io/image_file.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/screen.h"

namespace VeskEditEngine::Message {

namespace {

vesk::Vector2 ScreenNow() {
  return {static_cast<float>(vesk::Screen::width()), static_cast<float>(vesk::Screen::height())};
}

// The length test comes first because the subtraction is unsigned: "a.png" is compared from
// position 1, but a three-letter text would wrap to a huge offset and make compare throw.
bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

MainHistory::MainHistory(EditSceneParts& parts) : parts_(parts) {}

MainHistory::~MainHistory() = default;

// A ResumeToFile still waiting for its frame finds no step manager afterwards and stops; a waiting
// SaveFileToStep logs an error and records nothing.
void MainHistory::Cleanup() {
  if (stepManager) stepManager->Cleanup();
  stepManager.reset();
  if (cacheFolder) cacheFolder->Cleanup();
  cacheFolder.reset();
}

// Returns a copy, so the caller's list stays unchanged while later saves alter the history.
std::vector<EditMainStepInfo> MainHistory::entries() const {
  return stepManager ? stepManager->AllCachedObject() : std::vector<EditMainStepInfo>{};
}

bool MainHistory::HasEntries() const { return stepManager && stepManager->CurrentStepCount() > 0; }

std::string MainHistory::MainHistoryFolder() { return vesk::AppFolders::PersistentDataPath() + "/editMain_history/"; }

void MainHistory::InitializeStep() {
  vesk::RenderTexture* working = parts_.source->CurrentTexture();
  if (!working) {
    VeskLogger::LogError("InitializeStep: there is no working image to start the main history from");
    return;
  }
  stepManager = std::make_unique<MainStepManager>(INT32_MAX);
  if (cacheFolder) cacheFolder->Cleanup();
  folder = MainHistoryFolder();
  // File numbering restarts at 1 below, so the folder is emptied to keep pictures of an earlier
  // history from mixing with new ones.
  if (vesk::FileSystem::DirectoryExists(folder)) vesk::FileSystem::DeleteDirectory(folder);
  vesk::FileSystem::CreateDirectories(folder);
  cacheFolder = std::make_unique<Common::VeskCacheFolder>(folder);
  fileIndex = 0;
  // The starting entry has a size and mode but an empty path, which ResumeToFile takes to mean
  // that there is no picture to load.
  stepManager->newCacheObject(
      {"", static_cast<int32_t>(parts_.components->mode()), working->width(), working->height(), ""}, true);
}

vesk::Task MainHistory::SaveFileToStep(bool isReportToNative) {
  // Held in the task itself, so the check after the wait does not need this object to exist.
  std::weak_ptr<char> session = parts_.session.Token();
  co_await vesk::WaitForEndOfFrame{};
  if (session.expired()) co_return;
  vesk::RenderTexture* working = parts_.source->CurrentTexture();
  vesk::RenderTexture* finalRenderedTextureTemp = parts_.output->finalRenderedTextureTemp();
  if (!stepManager || !cacheFolder || !working) {
    VeskLogger::LogError("SaveFileToStep: the main history has not been started (InitializeStep); nothing recorded");
    co_return;
  }
  // Moving back does not lower the number: after three saves and two moves back, the next file is
  // StepFile_4.png.
  ++fileIndex;
  const std::string path = cacheFolder->FolderPath + "StepFile_" + std::to_string(fileIndex) + ".png";
  // Must precede the new entry: a save made after moving back replaces the steps that could still
  // have been redone.
  stepManager->RemoveStepIndexAfterComs(stepManager->CurrentStepIndex());
  stepManager->newCacheObject(
      {path, static_cast<int32_t>(parts_.components->mode()), working->width(), working->height(), ""}, true);
  // The step is already recorded here, before its file exists, so the host may learn of a step
  // whose write then fails; the save result below tells it so.
  if (isReportToNative) ReportEditMainStepManagerState(stepManager->CanMovePrevious(), stepManager->CanMoveNext());

  std::vector<uint8_t> bytes;
  if (finalRenderedTextureTemp) {
    if (std::unique_ptr<vesk::Texture2D> pixels = Common::TextureFiles::ReadBack(*finalRenderedTextureTemp)) {
      bytes = EndsWith(path, ".png") ? EncodeMainHistoryPicture(*pixels) : pixels->EncodeToJPG(95);
    }
  } else {
    VeskLogger::LogError("SaveFileToStep: the final picture is gone; " + path + " is not written");
  }
  // A write that fails is reported like a failed encoding: the host always hears.
  const bool success = !bytes.empty() && vesk::FileSystem::WriteFile(path, bytes);
  CallEditNativeAPI::OnEditImagedSavedSuccess(path, success);
}

void MainHistory::MainMoveNext() {
  if (!stepManager || !stepManager->CanMoveNext()) return;
  StartSceneTask("ResumeToFile", ResumeToFile(stepManager->MoveNext()));
}

void MainHistory::MainMovePrevious() {
  if (!stepManager || !stepManager->CanMovePrevious()) return;
  StartSceneTask("ResumeToFile", ResumeToFile(stepManager->MovePrevious()));
}

// The entry is taken by value so that it outlives the wait even if the list changes. The state
// reported after the wait is the current one, so two moves within one frame both report the final
// position.
vesk::Task MainHistory::ResumeToFile(EditMainStepInfo info) {
  std::weak_ptr<char> session = parts_.session.Token();
  co_await vesk::WaitForEndOfFrame{};
  if (session.expired() || !stepManager) co_return;
  ReportEditMainStepManagerState(stepManager->CanMovePrevious(), stepManager->CanMoveNext());
  VeskLogger::Log("准备恢复编辑主历史记录：" + info.path);
  if (info.width <= 0 || info.height <= 0) {
    VeskLogger::LogError("ResumeToFile: the entry has no size; the working image is unchanged");
    co_return;
  }
  SourceIntake& source = *parts_.source;
  const int currentWidth = source.CurrentTexture() ? source.CurrentTexture()->width() : 0;
  const int currentHeight = source.CurrentTexture() ? source.CurrentTexture()->height() : 0;
  // With no working image both current sizes are 0, so any entry that got this far counts as a
  // change of size.
  if (info.width != currentWidth || info.height != currentHeight) {
    VeskLogger::Log("恢复编辑主历史记录宽高不一致：" + std::to_string(info.width) + std::to_string(currentWidth));
    parts_.canvas->PrepareCameraViewPort({static_cast<float>(info.width), static_cast<float>(info.height)},
                                         ScreenNow());
    parts_.canvas->ReUpdateTavoEditCameraViewPort();
    if (vesk::Camera* camera = parts_.scene.MainRenderCamera) camera->Render();
    source.ResizeWorkingImage({info.width, info.height}, "Current-ResumeToFile");
  }
  if (info.path.empty()) co_return;  // the first entry: the picture stays as it is
  std::optional<vesk::Image> image = vesk::ImageFile::Read(info.path);
  if (!image) co_return;  // logged; the working image keeps its content
  vesk::Texture2D picture(image->width, image->height);
  if (!picture.LoadRawTextureData(image->rgba)) co_return;
  picture.Apply();
  // The texture is asked for again here, after the possible resize, and not kept from before it.
  vesk::Graphics::Blit(&picture, source.CurrentTexture());
}

void MainHistory::ReportEditMainStepManagerState(bool isCanPrevious, bool isCanNext) {
  if (!stepManager) return;
  const EditMainStepInfo entry = stepManager->Current();
  CallEditNativeAPI::ReportEditMainStepManagerState(isCanPrevious, isCanNext, stepManager->CurrentStepIndex(),
                                                    entry.Channel, entry.width, entry.height);
}

// Lists the steps up to the current one as "mode,path" joined by "|"; steps that could be redone
// are left out. With a current index of 2, a start in mode 0 and a save in mode 3 give "0,|3,"
// followed by the saved file's path.
std::string MainHistory::MainStepDetail() const {
  std::string detail;
  if (!stepManager || stepManager->CurrentStepCount() == 0) return detail;
  const std::vector<EditMainStepInfo>& entries = stepManager->AllCachedObject();
  const int32_t end = std::min<int32_t>(stepManager->CurrentStepIndex(), static_cast<int32_t>(entries.size()));
  for (int32_t i = 0; i < end; ++i) {
    if (i > 0) detail += "|";
    detail += std::to_string(entries[static_cast<size_t>(i)].Channel) + "," + entries[static_cast<size_t>(i)].path;
  }
  return detail;
}

void MainHistory::RequestMainStepDetailInfo() { CallEditNativeAPI::ReportEditMainStepManagerDetail(MainStepDetail()); }

}  // namespace VeskEditEngine::Message
