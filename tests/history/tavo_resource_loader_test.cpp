/*
 * Exercises a loader that caches resources by path, in three forms: textures, shaders, and
 * component templates instantiated as scene objects. The fixture writes encoded images to a
 * scratch folder, points the resource system at it, and registers a template whose builder counts
 * its runs. Tests then load through the loader and judge sharing and release from outside, by
 * pointer equality, the live texture count, the scene's roots and the log. The override folder and
 * the template registration are static state, so they must be undone after each test.
 */
#include "history/tavo_resource_auto_cached_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cache_fixtures.h"
#include "platform/graphics/live_objects.h"
#include "platform/graphics/shader.h"
#include "platform/io/image_codec.h"
#include "platform/resources/component_templates.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene.h"

namespace VeskEditEngine::Common {
namespace {

using vesk::SceneObject;

struct Marker : vesk::Component {};

// Built-in resources served from a scratch override folder, and one registered template.
class TavoResourceLoaderTest : public test::CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    // PNG is lossless, so the red pixel can be compared exactly; the JPEG below is checked by size
    // alone.
    Put("textures/Test/Textures/red.png", vesk::EncodePng(test::Solid(6, 4, {250, 10, 10, 255})));
    Put("textures/Test/Textures/photo.jpg", vesk::EncodeJpeg(test::Solid(8, 8, {10, 10, 250, 255}), 95));
    // The file exists but holds no decodable image, so a failed load here comes from decoding
    // rather than from lookup.
    Put("textures/Test/Textures/broken.png", {1, 2, 3});
    vesk::Resources::SetOverrideDirectory(root);
    // The builder captures the fixture pointer, so the registration must not outlive the fixture.
    // Without a parent the instance becomes a root of the scene, which is what the root counts
    // below rely on.
    vesk::ComponentTemplates::Register(kTemplate, [this](vesk::Scene& scene, SceneObject* parent) {
      ++builds;
      SceneObject& rootObject = parent ? SceneObject::Create(*parent, "Edit_Test") : SceneObject::Create(scene, "Edit_Test");
      SceneObject::Create(rootObject, "child").AddComponent<Marker>();
      return &rootObject;
    });
  }
  // Undoes SetUp in reverse order, so that later tests see neither this template nor this folder.
  void TearDown() override {
    vesk::ComponentTemplates::Unregister(kTemplate);
    vesk::Resources::SetOverrideDirectory({});
    CacheTest::TearDown();
  }
  // Creates the parent folders first because an output stream does not. The stream is a temporary,
  // so the file is closed and complete when Put returns.
  void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path file = std::filesystem::path(root) / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  static constexpr const char* kTemplate = "VeskEditEngine/Test/Edit_Test";
  int builds = 0;
};

TEST_F(TavoResourceLoaderTest, TexturesDecodeOnceFromPngOrJpegAndDieWithTheirEntry) {
  // Counts are compared with this baseline, so textures that were already alive do not matter.
  const int texturesBefore = vesk::GraphicsLiveObjects().textures2D;
  std::shared_ptr<vesk::Texture2D> kept;
  {
    TavoResourceAutoCachedLoader<std::shared_ptr<vesk::Texture2D>> textures;
    const auto red = textures.LoadResource("Test/Textures/red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(textures.LoadResource("Test/Textures/red"), red);
    EXPECT_EQ(red->width(), 6);
    EXPECT_EQ(red->height(), 4);
    EXPECT_EQ(red->GetPixels32()[0], (vesk::Color32{250, 10, 10, 255}));
    const auto photo = textures.LoadResource("Test/Textures/photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->width(), 8);

    // An empty path, a missing file and an undecodable file all give null and leave no cache
    // entry. The count of baseline + 2 below shows that the broken file left no texture behind
    // either.
    for (const char* absent : {"", "Test/Textures/none", "Test/Textures/broken"}) {
      SCOPED_TRACE(absent);
      EXPECT_EQ(textures.LoadResource(absent), nullptr);
      EXPECT_FALSE(textures.IsCached(absent));
    }
    EXPECT_EQ(vesk::GraphicsLiveObjects().textures2D, texturesBefore + 2);
    EXPECT_TRUE(textures.UnLoadResource("Test/Textures/photo"));
    EXPECT_EQ(vesk::GraphicsLiveObjects().textures2D, texturesBefore + 2);  // `photo` still holds it
    kept = red;
  }
  // A reference taken from the loader outlives it safely; nothing else is left.
  EXPECT_EQ(vesk::GraphicsLiveObjects().textures2D, texturesBefore + 1);
  kept.reset();
  EXPECT_EQ(vesk::GraphicsLiveObjects().textures2D, texturesBefore);
}

TEST_F(TavoResourceLoaderTest, CleanupDestroysTheTexturesNobodyElseHolds) {
  const int texturesBefore = vesk::GraphicsLiveObjects().textures2D;
  TavoResourceAutoCachedLoader<std::shared_ptr<vesk::Texture2D>> textures;
  // The returned pointers are dropped, so the cache alone keeps both textures alive and Cleanup
  // can bring the count from +2 back to +0.
  textures.LoadResource("Test/Textures/red");
  textures.LoadResource("Test/Textures/photo");
  EXPECT_EQ(vesk::GraphicsLiveObjects().textures2D, texturesBefore + 2);
  textures.Cleanup(true);
  EXPECT_EQ(vesk::GraphicsLiveObjects().textures2D, texturesBefore);
  EXPECT_NE(textures.LoadResource("Test/Textures/red"), nullptr);  // still usable
  // The argument decides what happens afterwards: after true the red texture loads again, after
  // false the same path gives null.
  textures.Cleanup(false);
  EXPECT_EQ(vesk::GraphicsLiveObjects().textures2D, texturesBefore);
  EXPECT_EQ(textures.LoadResource("Test/Textures/red"), nullptr);
}

TEST_F(TavoResourceLoaderTest, ShadersAreTheSharedBuiltInShaders) {
  TavoResourceAutoCachedLoader<std::shared_ptr<vesk::Shader>> shaders;
  const auto copy = shaders.LoadResource("Hidden/BlitCopy");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy, vesk::Shader::Find("Hidden/BlitCopy"));
  EXPECT_EQ(shaders.LoadResource("Hidden/NoSuchShader"), nullptr);
  EXPECT_EQ(shaders.LoadResource(""), nullptr);
  // Three loads leave one entry, because the two failed lookups are not cached.
  EXPECT_EQ(shaders.AllCachedResource().size(), 1u);
}

TEST_F(TavoResourceLoaderTest, TemplatesAreInstantiatedOnceAndDestroyedOnUnload) {
  vesk::Scene& scene = runtime.scene();
  TavoResourceAutoCachedLoader<SceneObject*> templates;
  SceneObject* instance = templates.LoadResource(kTemplate);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(templates.LoadResource(kTemplate), instance);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(scene.roots().size(), 1u);
  EXPECT_NE(instance->GetComponentInChildren<Marker>(), nullptr);

  EXPECT_EQ(templates.LoadResource("VeskEditEngine/Test/Missing"), nullptr);
  EXPECT_TRUE(log.contains("Component template \"VeskEditEngine/Test/Missing\" does not exist"));
  EXPECT_EQ(templates.AllCachedResource().size(), 1u);

  // Moved under a container, as the scene controller does; unloading detaches it there.
  SceneObject& container = SceneObject::Create(scene, "EditModeComponentContainer");
  instance->SetParent(&container);
  EXPECT_TRUE(templates.UnLoadResource(kTemplate));
  EXPECT_TRUE(container.children().empty());
  EXPECT_FALSE(vesk::ComponentTemplates::IsLiveInstance(instance));

  templates.LoadResource(kTemplate);
  EXPECT_EQ(builds, 2);
  templates.Cleanup(false);
  // Before this Cleanup the scene had two roots, the container and the rebuilt instance.
  EXPECT_EQ(scene.roots().size(), 1u);  // only the container is left
}

TEST_F(TavoResourceLoaderTest, AnInstanceItsSceneDestroyedFirstIsLeftAlone) {
  TavoResourceAutoCachedLoader<SceneObject*> templates;
  SceneObject* instance = templates.LoadResource(kTemplate);
  ASSERT_NE(instance, nullptr);
  // The loader still holds the raw pointer, which now dangles. Cleanup has to notice that the
  // instance is gone and log it instead of destroying it again.
  SceneObject::Destroy(*instance);  // the scene tears it down before the loader is cleaned up
  templates.Cleanup(true);
  EXPECT_TRUE(log.contains("Component template instance is gone already"));
  EXPECT_TRUE(runtime.scene().roots().empty());
}

TEST_F(TavoResourceLoaderTest, TemplatesNeedARunningEngine) {
  // Ends the engine before the loader is used; zero builds then shows that the template's builder
  // was not even called.
  runtimeScope.reset();
  TavoResourceAutoCachedLoader<SceneObject*> templates;
  EXPECT_EQ(templates.LoadResource(kTemplate), nullptr);
  EXPECT_EQ(builds, 0);
  EXPECT_TRUE(log.contains("needs a running engine"));
}

}  // namespace
}  // namespace VeskEditEngine::Common
