#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Common {

namespace detail {

// Pointer-like keys and values can be absent; numbers (shader parameter ids, 0 included)
// and texts are always present.
template <class V>
bool IsAbsent(const V& v) {
  if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V> ||
                std::is_convertible_v<const V&, std::string_view>) {
    return false;
  } else if constexpr (requires { v == nullptr; }) {
    return v == nullptr;
  } else if constexpr (requires { v.has_value(); }) {
    return !v.has_value();
  } else {
    return false;
  }
}

}  // namespace detail

// Loads each key once through the owner's load function and keeps the value until the
// owner unloads it or cleans up, when the owner's release function gets it. Values are
// handles (ids, raw or shared pointers): the cache hands out copies, and the release
// function decides what unloading means. Main thread only.
template <class T, class T1>
class AutoCachedLoader {
 public:
  using LoadFunction = std::function<T1(const T&)>;
  using DestoryFunction = std::function<void(const T1&)>;

  explicit AutoCachedLoader(LoadFunction loadMethold, DestoryFunction destoryMethold = {})
      : LoadFunc(std::move(loadMethold)), DestoryFunc(std::move(destoryMethold)) {}
  virtual ~AutoCachedLoader() = default;
  AutoCachedLoader(const AutoCachedLoader&) = delete;
  AutoCachedLoader& operator=(const AutoCachedLoader&) = delete;

  // The cached value of `v`, or else the load function's result, which is cached unless
  // it is absent (so a missing resource is tried again next time). The empty value for an
  // absent key.
  T1 LoadResource(const T& v) {
    if (!Usable("LoadResource") || detail::IsAbsent(v) || !LoadFunc) return T1{};
    if (auto it = cacheDict.find(v); it != cacheDict.end()) return it->second;
    T1 value = LoadFunc(v);
    if (detail::IsAbsent(value)) return value;
    cacheDict.emplace(v, value);
    cachedObj.push_back(value);
    return value;
  }

  // False when `v` is not cached; otherwise forgets it, releases its value and gives true.
  bool UnLoadResource(const T& v) {
    if (!Usable("UnLoadResource")) return false;
    auto it = cacheDict.find(v);
    if (it == cacheDict.end()) return false;
    T1 value = std::move(it->second);
    cacheDict.erase(it);
    // The load-order list forgets it too, so it never hands out a released value.
    if (auto at = std::find(cachedObj.begin(), cachedObj.end(), value); at != cachedObj.end()) {
      cachedObj.erase(at);
    }
    if (DestoryFunc && !detail::IsAbsent(value) && !IsHeldElsewhere(value)) DestoryFunc(value);
    return true;
  }

  // The loaded values in load order.
  const std::vector<T1>& AllCachedResource() const { return cachedObj; }
  bool IsCached(const T& v) const { return cacheDict.count(v) > 0; }

  // Releases every cached value in load order and empties the cache. With
  // `onlyCachedObject` false the loader also drops its functions and is not used again:
  // later calls log an error and do nothing.
  void Cleanup(bool onlyCachedObject) {
    std::vector<T1> snapshot = std::move(cachedObj);
    cachedObj.clear();
    cacheDict.clear();
    if (DestoryFunc) {
      // Two keys may have loaded the same object: it is released once.
      for (size_t i = 0; i < snapshot.size(); ++i) {
        if (std::find(snapshot.begin(), snapshot.begin() + i, snapshot[i]) == snapshot.begin() + i) {
          DestoryFunc(snapshot[i]);
        }
      }
    }
    if (!onlyCachedObject) {
      LoadFunc = nullptr;
      DestoryFunc = nullptr;
      cleanedUp_ = true;
    }
  }

 private:
  bool Usable(const char* operation) const {
    if (!cleanedUp_) return true;
    VeskLogger::LogError(std::string("AutoCachedLoader.") + operation +
                         ": the loader has been cleaned up and cannot be used again");
    return false;
  }

  // Another key still caches the same object.
  bool IsHeldElsewhere(const T1& value) const {
    return std::find(cachedObj.begin(), cachedObj.end(), value) != cachedObj.end();
  }

  std::map<T, T1> cacheDict;
  LoadFunction LoadFunc;
  DestoryFunction DestoryFunc;
  std::vector<T1> cachedObj;
  bool cleanedUp_ = false;
};

}  // namespace VeskEditEngine::Common
