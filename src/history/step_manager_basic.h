#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::StepControl {

// An undo/redo list of step records, oldest first, with a current index (-1: none) and a
// length limit. The list only orders records and moves the index; owners that keep files
// for their records learn about dropped records through OnCachedObjectsDeleted.
//
// Moves and look-ups never fail: with nothing to return they give the empty value T{}.
// Out-of-range arguments to the removing operations, and list operations after Cleanup,
// are caller errors and throw before anything changes.
template <class T>
class StepManagerBasic {
 public:
  explicit StepManagerBasic(int32_t maxStepCount) : _cacheList(std::in_place), _maxStepCount(maxStepCount) {}
  virtual ~StepManagerBasic() = default;
  StepManagerBasic(const StepManagerBasic&) = delete;
  StepManagerBasic& operator=(const StepManagerBasic&) = delete;

  // Appends `obj`. With `updateCurrentIndex` the oldest records beyond the limit are
  // dropped first and the index then moves forward by one. Records after the current one
  // are kept: an owner starting a new branch calls RemoveStepIndexAfterComs first.
  void newCacheObject(T obj, bool updateCurrentIndex) {
    std::vector<T>& list = live("newCacheObject");
    if (updateCurrentIndex) {
      const int64_t count = static_cast<int64_t>(list.size());
      if (count + 1 > _maxStepCount) {
        const int64_t drop = count - _maxStepCount + 1;
        if (drop > count) throw std::logic_error("StepManagerBasic: step limit below 1");
        std::vector<T> dropped(list.begin(), list.begin() + drop);
        OnCachedObjectsDeleted(dropped);
        list.erase(list.begin(), list.begin() + drop);
        _stepIndex = static_cast<int32_t>(_stepIndex - drop);
      }
      ++_stepIndex;
    }
    list.push_back(std::move(obj));
  }

  virtual T MovePrevious() {
    if (!CanMovePrevious()) return T{};
    const T& record = recordAt(int64_t{_stepIndex} - 1);
    --_stepIndex;
    return record;
  }

  virtual T MoveNext() {
    if (!CanMoveNext()) return T{};
    const T& record = recordAt(int64_t{_stepIndex} + 1);
    ++_stepIndex;
    return record;
  }

  virtual T GetPrevious() { return CanMovePrevious() ? recordAt(int64_t{_stepIndex} - 1) : T{}; }
  virtual T GetNext() { return CanMoveNext() ? recordAt(int64_t{_stepIndex} + 1) : T{}; }

  // The current record, or T{} when there is none.
  T Current() const {
    return _stepIndex >= 0 && _stepIndex < CurrentStepCount() ? (*_cacheList)[static_cast<size_t>(_stepIndex)]
                                                              : T{};
  }

  // Makes `index` current and drops every record after it; -1 drops everything.
  void RemoveStepIndexAfterComs(int32_t index) {
    std::vector<T>& list = live("RemoveStepIndexAfterComs");
    const int64_t count = static_cast<int64_t>(list.size());
    if (index < -1 || index > count - 1)
      throw std::out_of_range("RemoveStepIndexAfterComs: index " + std::to_string(index) + " outside -1.." +
                              std::to_string(count - 1));
    _stepIndex = index;
    const int64_t start = int64_t{index} + 1;
    const int64_t length = count - start;
    VeskLogger::Log("开始删除多余步骤,起点：" + std::to_string(start) + "，长度：" + std::to_string(length),
                    VeskLoggerType::Normal);
    if (length != 0) {
      std::vector<T> dropped(list.begin() + start, list.end());
      OnCachedObjectsDeleted(dropped);
      list.erase(list.begin() + start, list.end());
    }
  }

  // Drops the last `length` records; the new last record becomes current.
  void ResetStepWithStepLength(int32_t length) {
    std::vector<T>& list = live("ResetStepWithStepLength");
    const int64_t count = static_cast<int64_t>(list.size());
    if (length < 0 || length > count)
      throw std::out_of_range("ResetStepWithStepLength: length " + std::to_string(length) + " outside 0.." +
                              std::to_string(count));
    const int64_t start = count - length;
    std::vector<T> dropped(list.begin() + start, list.end());
    OnCachedObjectsDeleted(dropped);
    list.erase(list.begin() + start, list.end());
    _stepIndex = static_cast<int32_t>(start - 1);
  }

  // Keeps only the first record and makes it current.
  void Reset() {
    std::vector<T>& list = live("Reset");
    if (list.empty()) throw std::out_of_range("Reset: the step list is empty");
    std::vector<T> dropped(list.begin() + 1, list.end());
    OnCachedObjectsDeleted(dropped);
    list.erase(list.begin() + 1, list.end());
    _stepIndex = 0;
  }

  // Sets the index as given, without validation.
  void ResetStepWithIndex(int32_t stepIndex) { _stepIndex = stepIndex; }

  int32_t CurrentStepIndex() const { return _stepIndex; }
  std::vector<T>& AllCachedObject() { return live("AllCachedObject"); }
  int32_t CurrentStepCount() const { return _cacheList ? static_cast<int32_t>(_cacheList->size()) : 0; }

  virtual bool CanMoveNext() { return int64_t{_stepIndex} + 1 < CurrentStepCount(); }

  // Never back past the first record; the last condition only fails when more records than
  // the limit were added without index update.
  virtual bool CanMovePrevious() {
    const int64_t count = CurrentStepCount();
    return count >= 1 && _stepIndex >= 1 && std::llabs(count + 2 - _stepIndex) - 2 < _maxStepCount;
  }

  // Hands every record to OnCachedObjectsDeleted and disables the manager: the limit
  // becomes 0, the index -1, and the list is gone. A second call does nothing.
  virtual void Cleanup() {
    _maxStepCount = 0;
    _stepIndex = -1;
    if (!_cacheList) return;
    OnCachedObjectsDeleted(*_cacheList);
    OnCachedObjectsDeletedAction = nullptr;
    _cacheList.reset();
  }

  // Called each time records are dropped.
  std::function<void()> OnCachedObjectsDeletedAction;

 protected:
  // Records are being dropped: `deletedCacheObj` is a copy of them (the live list itself in
  // Cleanup). The base calls the action and then empties every entry so nothing keeps
  // referring to them; an override that deletes files must read the records first.
  virtual void OnCachedObjectsDeleted(std::vector<T>& deletedCacheObj) {
    if (OnCachedObjectsDeletedAction) OnCachedObjectsDeletedAction();
    for (T& record : deletedCacheObj) record = T{};
  }

  std::optional<std::vector<T>> _cacheList;
  int32_t _maxStepCount;
  int32_t _stepIndex = -1;

 private:
  std::vector<T>& live(const char* operation) {
    if (!_cacheList) throw std::logic_error(std::string("StepManagerBasic::") + operation + " after Cleanup");
    return *_cacheList;
  }

  // An index made invalid through ResetStepWithIndex is a caller error, not a crash.
  const T& recordAt(int64_t index) const {
    if (index < 0 || index >= CurrentStepCount())
      throw std::out_of_range("StepManagerBasic: step index " + std::to_string(index) + " outside the list");
    return (*_cacheList)[static_cast<size_t>(index)];
  }
};

}  // namespace VeskEditEngine::StepControl
