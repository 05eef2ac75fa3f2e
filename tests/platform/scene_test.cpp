/*
 * Checks how a scene tree drives its components: activation, updates, destruction, lookup and
 * parent links. Recorder appends its callbacks to a list owned by the test, and comparing that
 * list fixes their order. Destroyer and ChildOwner change the tree from inside a callback, where a
 * wrong order would reach objects that are already gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace vesk {
namespace {

struct Recorder : Component {
  explicit Recorder(std::vector<std::string>& events, std::string name)
      : events_(events), name_(std::move(name)) {}
  void Start() override { events_.push_back(name_ + ".Start"); }
  void Update() override { events_.push_back(name_ + ".Update"); }
  void OnEnable() override { events_.push_back(name_ + ".OnEnable"); }
  void OnDisable() override { events_.push_back(name_ + ".OnDisable"); }
  // Held by reference; the tests declare the list before the scene, so it is still there while the
  // scene is torn down.
  std::vector<std::string>& events_;
  std::string name_;
};

// Destroys another object during its own update.
struct Destroyer : Component {
  // Takes a reference to the pointer, since the test fills it in after this component exists.
  explicit Destroyer(SceneObject*& victim) : victim_(victim) {}
  void Update() override {
    if (victim_) SceneObject::Destroy(*victim_);
    // Also clears the test's variable, so a later update does not destroy the same object again.
    victim_ = nullptr;
  }
  SceneObject*& victim_;
};

TEST(Scene, ActivationDrivesEnableDisableAndUpdate) {
  std::vector<std::string> events;
  Scene scene;
  SceneObject& root = SceneObject::Create(scene, "root");
  SceneObject& child = SceneObject::Create(root, "child");
  child.AddComponent<Recorder>(events, "c");
  scene.Update();
  // Deactivating the root disables the child's component too, and the update that follows adds no
  // event.
  root.SetActive(false);
  scene.Update();
  // Enabling again repeats OnEnable but not Start, which runs once before the first update.
  root.SetActive(true);
  scene.Update();
  EXPECT_EQ(events, (std::vector<std::string>{"c.OnEnable", "c.Start", "c.Update", "c.OnDisable",
                                              "c.OnEnable", "c.Update"}));
}

TEST(Scene, DestroyDuringUpdateSkipsTheDestroyedComponent) {
  std::vector<std::string> events;
  Scene scene;
  SceneObject* victim = nullptr;
  SceneObject::Create(scene, "killer").AddComponent<Destroyer>(victim);
  victim = &SceneObject::Create(scene, "victim");
  victim->AddComponent<Recorder>(events, "v");
  // The killer was created first and updates first. The victim got OnEnable without an update and
  // is gone before its turn, so neither Start nor Update appears.
  scene.Update();
  EXPECT_EQ(events, (std::vector<std::string>{"v.OnEnable", "v.OnDisable"}));
  EXPECT_EQ(scene.roots().size(), 1u);
}

// Switches off a child object of its own when disabled, as a controller does with the
// overlays it owns.
struct ChildOwner : Component {
  SceneObject* child = nullptr;
  // Uses a raw pointer into the tree, so the child must still exist when its parent is disabled.
  void OnDisable() override { child->SetActive(false); }
};

TEST(Scene, DestroyingAParentDisablesEverythingBeforeFreeingAnything) {
  std::vector<std::string> events;
  Scene scene;
  SceneObject& parent = SceneObject::Create(scene, "parent");
  ChildOwner& owner = parent.AddComponent<ChildOwner>();
  owner.child = &SceneObject::Create(parent, "child");
  owner.child->AddComponent<Recorder>(events, "c");
  SceneObject::Destroy(parent);  // under ASan a child freed before OnDisable is caught here
  // A single OnDisable, although the child is both switched off by its owner and destroyed with
  // the parent.
  EXPECT_EQ(events, (std::vector<std::string>{"c.OnEnable", "c.OnDisable"}));
  EXPECT_TRUE(scene.roots().empty());
}

TEST(Scene, FindWithTagSkipsInactiveAndTransformsCompose) {
  Scene scene;
  SceneObject& a = SceneObject::Create(scene, "a");
  SceneObject& b = SceneObject::Create(a, "b");
  b.SetTag("cam");
  a.localPosition = {10, 0, 0};
  b.localPosition = {0, 5, 0};
  EXPECT_EQ(scene.FindWithTag("cam"), &b);
  EXPECT_EQ(b.position(), (Vector3{10, 5, 0}));
  a.SetActive(false);
  // `b` was not switched off itself; its inactive parent hides it from the tag search. The search
  // by name still finds it.
  EXPECT_EQ(scene.FindWithTag("cam"), nullptr);
  EXPECT_EQ(scene.Find("b"), &b);
  // A null parent makes `b` a root, out from under the inactive `a`, so the tag search finds it
  // again.
  b.SetParent(nullptr);
  EXPECT_EQ(scene.roots().size(), 2u);
  EXPECT_EQ(scene.FindWithTag("cam"), &b);
  a.SetParent(&b);
  b.SetParent(&a);  // a cycle is refused
  EXPECT_EQ(b.parent(), nullptr);
}

}  // namespace
}  // namespace vesk
