/*
 * Runs the life of one edit component. Load takes the template instance from the loader, finds the
 * control on it and calls Prepare; the answer to Prepare is what makes that control active_.
 * SetMode tears down the old mode's component and advances switchSerial_, which marks any answer
 * still on its way as outdated. Load leaves mode_ alone, so the mode change has to come first, and
 * InitializeLoader must have run before a template can load.
 */
#include "components/edit_component_host.h"

#include <exception>
#include <vector>

#include "history/auto_cached_loader.h"
#include "platform/graphics/camera.h"
#include "platform/log/vesk_logger.h"
#include "platform/resources/component_templates.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Components {

namespace {

// Replaces only the first occurrence of each marker, {0} before {1}; a text without a marker comes
// back unchanged.
std::string Format(std::string text, const std::string& a, const std::string& b = {}) {
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, a);
  if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, b);
  return text;
}

// The cast drops the fraction, so 1079.9 becomes 1079; the values must fit an int.
vesk::Vector2Int Truncated(vesk::Vector2 v) { return {static_cast<int>(v.x), static_cast<int>(v.y)}; }

}  // namespace

EditComponentHost::EditComponentHost() = default;

EditComponentHost::~EditComponentHost() {
  alive_.reset();
  // The components go with their scene objects; the loader must not destroy them again.
  active_ = nullptr;
}

void EditComponentHost::InitializeLoader(vesk::Scene& scene) {
  // The factory keeps this pointer, so the scene must outlive the loader.
  vesk::Scene* target = &scene;
  loader_ = std::make_unique<ComponentLoader>(
      [target](const std::string& path) -> vesk::SceneObject* {
        if (path.empty()) return nullptr;
        return vesk::ComponentTemplates::Instantiate(path, *target);
      },
      [](vesk::SceneObject* const& instance) { vesk::ComponentTemplates::DestroyInstance(instance); });
}

void EditComponentHost::CleanupLoader() {
  if (!loader_) return;
  loader_->Cleanup(false);
  loader_.reset();
}

void EditComponentHost::SetMode(Mode v, const std::function<void()>& afterRelease) {
  if (v == mode_) return;
  if (mode_ != Mode::None && loader_) {
    const std::string path(Message::VeskEditComponentModeToPrefabPath(mode_));
    // Asking first keeps the release from instantiating a template merely to deactivate it.
    if (loader_->IsCached(path)) {
      if (vesk::SceneObject* instance = loader_->LoadResource(path)) instance->SetActive(false);
    }
    if (active_) {
      // active_ is cleared before the call, so a Cleanup that throws leaves no pointer to the
      // instance destroyed below.
      Common::IEditComponentControl* released = active_;
      active_ = nullptr;
      try {
        released->Cleanup(true);
      } catch (const std::exception& failure) {
        VeskLogger::LogError(std::string("Releasing the edit component failed: ") + failure.what());
      }
    }
    loader_->UnLoadResource(path);
    if (afterRelease) afterRelease();
    VeskLogger::Log(Format("编辑模块发生更改,自动释放{0}", Message::VeskEditComponentModeName(mode_)));
  }
  mode_ = v;
  // Advances even when nothing was released, such as on leaving None.
  ++switchSerial_;
}

// Unlike SetMode, this lets an exception from Cleanup reach the caller; active_ is already null by
// then.
void EditComponentHost::ReleaseActive() {
  if (!active_) return;
  Common::IEditComponentControl* released = active_;
  active_ = nullptr;
  released->Cleanup(true);
}

void EditComponentHost::Load(Mode mode, const PrepareInputs& inputs, std::function<void(vesk::Material*)> completed) {
  const std::string name = Message::VeskEditComponentModeName(mode);
  // The completion runs once, whether the component answers, fails, or both.
  auto done = std::make_shared<bool>(false);
  // Copies of this closure share one flag through the pointer. If a component answers and then
  // throws, the catch below calls it again and that second call does nothing.
  auto complete = [completed = std::move(completed), done](vesk::Material* m) {
    if (*done || !completed) return;
    *done = true;
    completed(m);
  };
  VeskLogger::Log("进入切换编辑模式");
  VeskLogger::Log("准备加载：" + name);
  try {
    const std::string path(Message::VeskEditComponentModeToPrefabPath(mode));
    VeskLogger::Log("获取tEditMode地址" + path);
    vesk::SceneObject* instance = loader_ ? loader_->LoadResource(path) : nullptr;
    VeskLogger::Log("加载targetPrefab");
    if (!instance) {
      VeskLogger::Log("加载模块prefab:   为空" + path);
      return;
    }
    instance->SetParent(inputs.container);
    instance->localPosition = {};
    instance->SetActive(true);
    VeskLogger::Log("模式切换中，加载模块prefab:" + path);
    auto* control = instance->GetComponent<Common::IEditComponentControl>();
    VeskLogger::Log("模式切换中，获取模块Control:" + path);
    // Done before Prepare, so command buffers the component adds there are kept.
    for (vesk::Camera* camera : {inputs.onscreenCamera, inputs.offscreenCamera}) {
      if (camera) camera->RemoveAllCommandBuffers();
    }
    if (!control) {
      VeskLogger::Log(Format("模式 {0} 切换失败 ，获取模块Control：{1} 失败", name, path));
      complete(nullptr);
      return;
    }
    VeskLogger::Log("模式切换中，开始prepare数据:" + path);
    // If this is 4 and SetMode then changes the mode, the counter is 5 and the late answer returns
    // without touching active_.
    const uint64_t serial = switchSerial_;
    // Tested ahead of switchSerial_ in the callback, because reading a member of a destroyed host
    // would be invalid.
    std::weak_ptr<char> alive = alive_;
    control->Prepare(inputs.workingImage, inputs.offscreenCamera, Truncated(inputs.canvasSize),
                     Truncated(inputs.screenSize), inputs.faces, inputs.meshes,
                     [this, control, path, serial, alive, complete](vesk::Material* m) {
                       // A component released in the meantime answers for nobody.
                       if (alive.expired() || serial != switchSerial_) return;
                       VeskLogger::Log("模式切换中，完成prepare数据:" + path);
                       // Set before completing, so the completion already finds the component
                       // through active() and As().
                       active_ = control;
                       complete(m);
                     });
  } catch (const std::exception& failure) {
    VeskLogger::Log(Format("模式 {0} 切换失败 ，{1}", name, failure.what()));
    complete(nullptr);
  }
}

}  // namespace VeskEditEngine::Components
