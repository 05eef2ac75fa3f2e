#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "components/i_edit_component_control.h"
#include "components/interface_cast_error.h"
#include "components/vesk_edit_component_mode.h"
#include "platform/math/vector.h"

namespace vesk {
class Camera;
class Material;
class Mesh;
class RenderTexture;
class Scene;
class SceneObject;
}  // namespace vesk

namespace VeskEditEngine {
class VeskFaceFeature;
namespace Common {
template <class T, class T1>
class AutoCachedLoader;
}
}  // namespace VeskEditEngine

namespace VeskEditEngine::Components {

// The edit component of the current mode: loads its template (once per path, cached),
// prepares it, releases it when the mode changes, and tells which capabilities, that is
// which interfaces, the active component offers. Main thread only.
class EditComponentHost {
 public:
  using Mode = Message::VeskEditComponentMode;
  using ComponentLoader = Common::AutoCachedLoader<std::string, vesk::SceneObject*>;

  // What a component is prepared with. The spans need to live only during Load.
  struct PrepareInputs {
    vesk::RenderTexture* workingImage = nullptr;
    vesk::Camera* offscreenCamera = nullptr;  // handed to the component
    vesk::Camera* onscreenCamera = nullptr;   // loses its command lists, as the other one
    vesk::SceneObject* container = nullptr;   // parent of loaded templates
    vesk::Vector2 canvasSize;
    vesk::Vector2 screenSize;
    std::span<const VeskFaceFeature> faces;
    std::span<vesk::Mesh* const> meshes;
  };

  EditComponentHost();
  ~EditComponentHost();
  EditComponentHost(const EditComponentHost&) = delete;
  EditComponentHost& operator=(const EditComponentHost&) = delete;

  // The template loader instantiates into `scene`; its clean-up destroys every instance.
  void InitializeLoader(vesk::Scene& scene);
  void CleanupLoader();
  bool HasLoader() const { return loader_ != nullptr; }

  Mode mode() const { return mode_; }
  // Nothing happens for the current mode. Otherwise the component of the old mode (when
  // there is one and a loader) is deactivated, cleaned up and destroyed, `afterRelease`
  // runs and the change is logged; then the mode becomes `v`. A preparation still under
  // way answers for nobody afterwards.
  void SetMode(Mode v, const std::function<void()>& afterRelease = {});

  // Loads the template of `mode` and prepares its component with `inputs`. `completed`
  // gets the component's canvas material once it is the active one, or null when the
  // template has no component or preparing it failed; it is not called when there is no
  // template at all.
  void Load(Mode mode, const PrepareInputs& inputs, std::function<void(vesk::Material*)> completed);

  // The active component: null while none is, or while one is still being prepared.
  Common::IEditComponentControl* active() const { return active_; }
  // The active component as interface `I`, or null when it lacks it.
  template <class I>
  I* As() const {
    return active_ ? dynamic_cast<I*>(active_) : nullptr;
  }
  // The same, raising InterfaceCastError (naming `interfaceName`) when it lacks it.
  template <class I>
  I& Require(const char* interfaceName) const {
    return Common::RequireInterface<I>(active_, interfaceName);
  }

  // Cleans up the active component and drops it, keeping its template loaded.
  void ReleaseActive();
  // Forgets the active component without calling it (its scene object is already gone).
  void Forget() { active_ = nullptr; }

 private:
  Mode mode_ = Mode::None;
  std::unique_ptr<ComponentLoader> loader_;
  Common::IEditComponentControl* active_ = nullptr;
  // Counts mode changes; a preparation answering after one is ignored.
  uint64_t switchSerial_ = 0;
  // Expires with the host, so a late answer never reaches a dead one.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace VeskEditEngine::Components
