/*
 * Checks the registry that builds scene subtrees from named templates, from registration through
 * instantiation to destruction. The fixture registers one template whose two objects each carry a
 * counting component, so a test can tell from a single number how many instances are really alive.
 * Registrations outlast a test, so the fixture takes them back at the end.
 */
#include "platform/resources/component_templates.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

// Counts itself in the fixture's counter for as long as it exists, which shows that destroying an
// instance also destroys its components.
struct Control : Component {
  explicit Control(int& alive) : alive_(alive) { ++alive_; }
  ~Control() override { --alive_; }
  int& alive_;
};

// Registers the templates of one test and takes them away again.
class ComponentTemplatesTest : public testing::Test {
 protected:
  // The builder makes its root below the parent when one is given and at the top of the scene
  // otherwise. It captures this, so it must not stay registered once the fixture is gone.
  void SetUp() override {
    ComponentTemplates::Register("Test/Edit_Panel", [this](Scene& scene, SceneObject* parent) {
      SceneObject& root = parent ? SceneObject::Create(*parent, "Edit_Panel") : SceneObject::Create(scene, "Edit_Panel");
      root.AddComponent<Control>(alive);
      SceneObject::Create(root, "Quad").AddComponent<Control>(alive);
      return &root;
    });
  }
  // Covers the paths that single tests add too. Unregistering a path that is not there just
  // returns false.
  void TearDown() override {
    for (const char* path : {"Test/Edit_Panel", "Test/Nothing", "Test/Throws"}) ComponentTemplates::Unregister(path);
  }

  test::LogCapture log;
  Scene scene;
  int alive = 0;
};

TEST_F(ComponentTemplatesTest, EachInstanceIsAFreshSubtreeWhereverItIsMade) {
  EXPECT_TRUE(ComponentTemplates::Contains("Test/Edit_Panel"));
  SceneObject* first = ComponentTemplates::Instantiate("Test/Edit_Panel", scene);
  SceneObject& container = SceneObject::Create(scene, "Container");
  SceneObject* second = ComponentTemplates::Instantiate("Test/Edit_Panel", container);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(second->parent(), &container);
  // The first instance and the container; the second instance hangs below the container and is no
  // root.
  EXPECT_EQ(scene.roots().size(), 2u);
  EXPECT_NE(first->FindChild("Quad"), nullptr);
  // Two instances with two components each, one on the root and one on "Quad".
  EXPECT_EQ(alive, 4);
  EXPECT_TRUE(ComponentTemplates::IsLiveInstance(first));
  EXPECT_FALSE(ComponentTemplates::IsLiveInstance(&container));  // not made from a template
}

TEST_F(ComponentTemplatesTest, DestroyingTakesTheWholeInstanceOnceAndOnlyWhileItLives) {
  SceneObject& container = SceneObject::Create(scene, "Container");
  SceneObject* instance = ComponentTemplates::Instantiate("Test/Edit_Panel", container);
  EXPECT_TRUE(ComponentTemplates::DestroyInstance(instance));
  EXPECT_TRUE(container.children().empty());
  EXPECT_EQ(alive, 0);
  // From here the pointer is stale. The registry may still be asked about it, but it must not be
  // dereferenced.
  EXPECT_FALSE(ComponentTemplates::DestroyInstance(instance));
  EXPECT_FALSE(ComponentTemplates::DestroyInstance(nullptr));

  // Destroyed with its parent: the registry notices, so a late destroy does no harm.
  instance = ComponentTemplates::Instantiate("Test/Edit_Panel", container);
  SceneObject::Destroy(container);
  EXPECT_FALSE(ComponentTemplates::IsLiveInstance(instance));
  EXPECT_FALSE(ComponentTemplates::DestroyInstance(instance));
  // One line for each refused destroy: the repeated one, the null pointer, and the one after the
  // container went. IsLiveInstance adds none.
  EXPECT_EQ(log.count("Component template instance is gone already"), 3u);
}

TEST_F(ComponentTemplatesTest, UnknownOrFailingTemplatesGiveNothingWithOneLine) {
  ComponentTemplates::Register("Test/Nothing", [](Scene&, SceneObject*) { return nullptr; });
  ComponentTemplates::Register("Test/Throws", [](Scene&, SceneObject*) -> SceneObject* {
    throw std::runtime_error("bad layout");
  });
  const struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"Test/Unknown", "Component template \"Test/Unknown\" does not exist"},
      {"Test/Nothing", "Component template \"Test/Nothing\" built nothing"},
      {"Test/Throws", "Component template \"Test/Throws\" failed to build: bad layout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The whole log is compared below, so lines from an earlier case have to go first.
    log.clear();
    EXPECT_EQ(ComponentTemplates::Instantiate(c.path, scene), nullptr);
    EXPECT_EQ(log.texts(), std::vector<std::string>{c.line});
  }
  // These builders create no objects, so anything found here would have been left by Instantiate
  // itself.
  EXPECT_TRUE(scene.roots().empty());
}

TEST_F(ComponentTemplatesTest, RegistrationRefusesUnsafePathsAndReplacesOnRepeat) {
  const auto nothing = [](Scene&, SceneObject*) -> SceneObject* { return nullptr; };
  // The path rules match those for relative resource paths: not empty, not absolute, and no "..",
  // "." or empty part.
  for (const char* path : {"", "/abs/Edit", "../Edit", "Test/./Edit", "Test//Edit"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ComponentTemplates::Register(path, nothing));
    EXPECT_FALSE(ComponentTemplates::Contains(path));
  }
  // A null builder is refused at registration, so it cannot fail later when an instance is wanted.
  EXPECT_FALSE(ComponentTemplates::Register("Test/Nothing", nullptr));
  EXPECT_FALSE(ComponentTemplates::Contains("Test/Nothing"));

  EXPECT_TRUE(ComponentTemplates::Register("Test/Edit_Panel", nothing));
  EXPECT_TRUE(log.contains("Component template \"Test/Edit_Panel\" registered again; replaced"));
  // The null result shows that the new builder runs; the fixture's own would have returned a
  // panel.
  EXPECT_EQ(ComponentTemplates::Instantiate("Test/Edit_Panel", scene), nullptr);
  EXPECT_TRUE(ComponentTemplates::Unregister("Test/Edit_Panel"));
  // Replacing keeps one entry per path, so the first Unregister removed it and the replaced
  // builder does not come back.
  EXPECT_FALSE(ComponentTemplates::Unregister("Test/Edit_Panel"));
  EXPECT_FALSE(ComponentTemplates::Contains("Test/Edit_Panel"));
}

}  // namespace
}  // namespace vesk
