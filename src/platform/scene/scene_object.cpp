/*
 * Keeps a tree of objects in which ownership runs downwards through vectors of unique_ptr, while
 * parent_ and a component's owner_ are plain back pointers. Detach takes an object out of its
 * sibling list and hands over ownership, which Destroy drops and SetParent passes on to the new
 * list. SetActive, SetParent and the destructor call RefreshActivity, which walks the subtree so
 * that its components can react to the change.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>

#include "platform/scene/scene.h"

namespace vesk {

SceneObject::~SceneObject() {
  // The whole subtree goes inactive first, so every OnDisable runs while every object is
  // still alive (a component may switch off a child it owns). Then this object's own
  // components go, in reverse order of attachment (they may still refer to children),
  // and last the children.
  active_ = false;
  RefreshActivity();
  while (!components_.empty()) {
    // Moved out first, so while the component is unregistered and then destroyed at the end of the
    // pass, components_ no longer lists it.
    std::unique_ptr<Component> last = std::move(components_.back());
    components_.pop_back();
    scene_->Unregister(last->serial_);
  }
  children_.clear();
}

SceneObject& SceneObject::Create(Scene& scene, std::string name) {
  scene.roots_.push_back(std::unique_ptr<SceneObject>(new SceneObject(scene, std::move(name))));
  return *scene.roots_.back();
}

SceneObject& SceneObject::Create(SceneObject& parent, std::string name) {
  parent.children_.push_back(
      std::unique_ptr<SceneObject>(new SceneObject(*parent.scene_, std::move(name))));
  SceneObject& child = *parent.children_.back();
  child.parent_ = &parent;
  return child;
}

void SceneObject::Destroy(SceneObject& object) { object.Detach().reset(); }

std::unique_ptr<SceneObject> SceneObject::Detach() {
  // The object sits in exactly one list, chosen by parent_, so the search below relies on parent_
  // and that list agreeing.
  auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const auto& p) { return p.get() == this; });
  std::unique_ptr<SceneObject> self = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return self;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o != nullptr; o = o->parent_) {
    if (!o->active_) return false;
  }
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  RefreshActivity();
}

void SceneObject::RefreshActivity() {
  for (const auto& c : components_) c->RefreshActivity();
  for (const auto& child : children_) child->RefreshActivity();
}

Matrix4x4 SceneObject::localToWorldMatrix() const {
  const Matrix4x4 local = localMatrix();
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_) return;
  // The walk starts at the new parent itself, so passing this object is caught too. Without it the
  // subtree would end up owning itself, cut off from the scene.
  for (const SceneObject* p = parent; p != nullptr; p = p->parent_) {
    if (p == this) return;  // would make a cycle
  }
  std::unique_ptr<SceneObject> self = Detach();
  parent_ = parent;
  (parent ? parent->children_ : scene_->roots_).push_back(std::move(self));
  RefreshActivity();
}

SceneObject* SceneObject::FindChild(const std::string& name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
  }
  return nullptr;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  // Owner and serial are set before RefreshActivity, which may already enable the component.
  component->owner_ = this;
  component->serial_ = scene_->Register(*component);
  components_.push_back(std::move(component));
  components_.back()->RefreshActivity();
}

void SceneObject::RemoveComponent(Component& component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& p) { return p.get() == &component; });
  if (it == components_.end()) return;
  std::unique_ptr<Component> owned = std::move(*it);
  components_.erase(it);
  // The component has left the list and live_ is false before OnDisable runs, so a RefreshActivity
  // started from that callback does not reach it again.
  if (owned->live_) {
    owned->live_ = false;
    owned->OnDisable();
  }
  scene_->Unregister(owned->serial_);
}

}  // namespace vesk
