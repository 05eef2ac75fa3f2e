/*
 * Exercises a keyed cache that calls a load function when a key is not held and a release function
 * when a value leaves. `Shelf` supplies both functions and keeps a tally, so the tests can tell a
 * cached answer from a fresh load and see the order of releases. Pointer values and plain integers
 * are both covered, because a null pointer counts as a failed load while an integer 0 is a valid
 * result. The later tests cover the two clean-ups: `Cleanup(true)` empties the loader for further
 * use, `Cleanup(false)` ends its life.
 */
#include "history/auto_cached_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace VeskEditEngine::Common {
namespace {

// A resource that counts its loads and records its releases.
struct Thing {
  std::string key;
};

struct Shelf {
  std::map<std::string, int> loads;
  std::vector<std::string> released;
  // Keys that name no resource.
  std::vector<std::string> missing{"missing"};

  // Both functions hold a pointer to this shelf, so the shelf must outlive the loader; the tests
  // declare it first.
  AutoCachedLoader<std::string, std::shared_ptr<Thing>> Loader() {
    return AutoCachedLoader<std::string, std::shared_ptr<Thing>>(
        [this](const std::string& key) -> std::shared_ptr<Thing> {
          // Counted before the look-up, so failed loads are included in the tally.
          ++loads[key];
          if (std::find(missing.begin(), missing.end(), key) != missing.end()) return nullptr;
          return std::make_shared<Thing>(Thing{key});
        },
        [this](const std::shared_ptr<Thing>& thing) { released.push_back(thing->key); });
  }
};

std::vector<std::string> Keys(const std::vector<std::shared_ptr<Thing>>& things) {
  std::vector<std::string> keys;
  for (const auto& t : things) keys.push_back(t->key);
  return keys;
}

TEST(AutoCachedLoader, LoadsEachKeyOnceAndKeepsLoadOrder) {
  Shelf shelf;
  auto loader = shelf.Loader();
  const auto first = loader.LoadResource("shader/a");
  loader.LoadResource("shader/b");
  // Compares pointers, so an equal copy would not pass: the second call must hand out the same
  // object.
  EXPECT_EQ(loader.LoadResource("shader/a"), first);
  EXPECT_EQ(shelf.loads, (std::map<std::string, int>{{"shader/a", 1}, {"shader/b", 1}}));
  EXPECT_EQ(Keys(loader.AllCachedResource()), (std::vector<std::string>{"shader/a", "shader/b"}));
  EXPECT_TRUE(shelf.released.empty());
}

TEST(AutoCachedLoader, AMissingResourceIsTriedAgainAndNeverCached) {
  Shelf shelf;
  auto loader = shelf.Loader();
  EXPECT_EQ(loader.LoadResource("missing"), nullptr);
  EXPECT_EQ(loader.LoadResource("missing"), nullptr);
  // Two requests, two loads: the failure was not remembered, so a resource that appears later can
  // still be found.
  EXPECT_EQ(shelf.loads["missing"], 2);
  EXPECT_FALSE(loader.IsCached("missing"));
  EXPECT_TRUE(loader.AllCachedResource().empty());
  EXPECT_FALSE(loader.UnLoadResource("missing"));
}

TEST(AutoCachedLoader, IdsAreAlwaysCachedZeroIncluded) {
  std::map<std::string, int> loads;
  // The load function returns the name's length, 8 for "_MainTex", and 0 for the unknown name. No
  // release function is given.
  AutoCachedLoader<std::string, int> ids([&](const std::string& name) {
    ++loads[name];
    return name == "_Unknown" ? 0 : static_cast<int>(name.size());
  });
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ids.LoadResource("_Unknown"), 0);
    EXPECT_EQ(ids.LoadResource("_MainTex"), 8);
  }
  // Two rounds, yet one load per name: the 0 was served from the cache in the second round.
  EXPECT_EQ(loads, (std::map<std::string, int>{{"_MainTex", 1}, {"_Unknown", 1}}));
  EXPECT_TRUE(ids.UnLoadResource("_MainTex"));  // no release function: nothing to call
  EXPECT_EQ(ids.AllCachedResource(), std::vector<int>{0});
}

TEST(AutoCachedLoader, UnloadReleasesOnlyWhatWasLoaded) {
  Shelf shelf;
  auto loader = shelf.Loader();
  EXPECT_FALSE(loader.UnLoadResource("never"));
  loader.LoadResource("a");
  loader.LoadResource("b");
  EXPECT_TRUE(loader.UnLoadResource("a"));
  // The key is gone after the first unload, so the repeat returns false and the release list stays
  // at one entry.
  EXPECT_FALSE(loader.UnLoadResource("a"));
  EXPECT_EQ(shelf.released, std::vector<std::string>{"a"});
  // The released value is not handed out again, and the key loads afresh.
  EXPECT_EQ(Keys(loader.AllCachedResource()), std::vector<std::string>{"b"});
  loader.LoadResource("a");
  EXPECT_EQ(shelf.loads["a"], 2);
}

TEST(AutoCachedLoader, AnObjectCachedUnderTwoKeysIsReleasedOnceAndOnlyWhenNoKeyHoldsIt) {
  const auto shared = std::make_shared<Thing>(Thing{"shared"});
  std::vector<std::string> released;
  AutoCachedLoader<std::string, std::shared_ptr<Thing>> loader(
      [&](const std::string&) { return shared; },
      [&](const std::shared_ptr<Thing>& t) { released.push_back(t->key); });
  loader.LoadResource("x");
  loader.LoadResource("y");
  loader.LoadResource("z");
  // Returns true because the key was removed, even though the object itself is not released yet.
  EXPECT_TRUE(loader.UnLoadResource("x"));
  EXPECT_TRUE(released.empty());  // "y" and "z" still hand it out
  // The clean-up meets the object under both remaining keys but must release it once.
  loader.Cleanup(true);
  EXPECT_EQ(released, std::vector<std::string>{"shared"});
}

TEST(AutoCachedLoader, CleanupKeepingTheLoaderReleasesEverythingAndLoadsAfresh) {
  Shelf shelf;
  auto loader = shelf.Loader();
  // The keys are deliberately not in alphabetical order, so releasing in key order would give a,
  // b, c and fail.
  for (const char* key : {"c", "a", "b"}) loader.LoadResource(key);
  loader.Cleanup(true);
  EXPECT_EQ(shelf.released, (std::vector<std::string>{"c", "a", "b"}));  // in load order
  EXPECT_TRUE(loader.AllCachedResource().empty());
  EXPECT_NE(loader.LoadResource("a"), nullptr);
  EXPECT_EQ(shelf.loads["a"], 2);
}

TEST(AutoCachedLoader, FullCleanupReleasesEverythingAndRetiresTheLoader) {
  vesk::test::LogCapture log;
  Shelf shelf;
  auto loader = shelf.Loader();
  loader.LoadResource("a");
  loader.LoadResource("b");
  loader.Cleanup(false);
  EXPECT_EQ(shelf.released, (std::vector<std::string>{"a", "b"}));
  // A retired loader answers with the empty value and does not call the load function, which is
  // why the count for "a" stays at 1.
  EXPECT_EQ(loader.LoadResource("a"), nullptr);
  EXPECT_FALSE(loader.UnLoadResource("b"));
  EXPECT_EQ(shelf.loads["a"], 1);
  // One message comes from the load and one from the unload above.
  EXPECT_EQ(log.count("cleaned up and cannot be used again"), 2u);
  loader.Cleanup(false);  // a second clean-up finds nothing to release
  EXPECT_EQ(shelf.released.size(), 2u);
}

TEST(AutoCachedLoader, AbsentKeysAndMissingLoadFunctionsGiveTheEmptyValue) {
  int loads = 0;
  AutoCachedLoader<const Thing*, std::shared_ptr<Thing>> byPointer([&](const Thing* const& t) {
    ++loads;
    return std::make_shared<Thing>(*t);
  });
  // The load function dereferences its key, so a null key has to be turned away before it is
  // called.
  EXPECT_EQ(byPointer.LoadResource(nullptr), nullptr);
  EXPECT_EQ(loads, 0);
  AutoCachedLoader<std::string, int> noLoad(nullptr);
  EXPECT_EQ(noLoad.LoadResource("_MainTex"), 0);
  // This 0 means that nothing was loaded, so unlike a 0 returned by a load function it is not
  // cached.
  EXPECT_FALSE(noLoad.IsCached("_MainTex"));
}

}  // namespace
}  // namespace VeskEditEngine::Common
