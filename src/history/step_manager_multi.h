#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "history/step_manager_basic.h"
#include "host_bridge/call_edit_native_api.h"

namespace VeskEditEngine::StepControl {

// One global undo order over several step lists: `historyList` remembers, for each step,
// the key of the list it went to. T_Class is a StepManagerBasic<T_Data> made with its
// default constructor the first time a key is used.
//
// Calls with `isCallChanged` report the new undo/redo availability to the host.
template <class T_Type, class T_Class, class T_Data>
class StepMultiManagerBasic {
  static_assert(std::is_base_of_v<StepManagerBasic<T_Data>, T_Class>,
                "T_Class must be a StepManagerBasic of T_Data");
  static_assert(std::is_default_constructible_v<T_Class>, "T_Class needs a constructor without arguments");

 public:
  // Records that the next step goes to the list of `value` and returns that list, made on
  // first use. Steps after the current history position are forgotten. The caller then
  // adds its record to the list with newCacheObject.
  T_Class& AddNewHistoryRecord(const T_Type& value, bool isCallChanged) {
    requireLive("AddNewHistoryRecord");
    auto it = stepManagerDic.find(value);
    if (it != stepManagerDic.end()) {
      currentStepItem = it->second.get();
    } else {
      auto created = std::make_unique<T_Class>();
      currentStepItem = created.get();
      if (OnInitializeItemAction) OnInitializeItemAction(value, *created);
      stepManagerDic.emplace(value, std::move(created));
    }
    if (static_cast<int64_t>(historyList.size()) != int64_t{currentStepIndex} + 1)
      historyList.erase(historyList.begin() + (currentStepIndex + 1), historyList.end());
    historyList.push_back(value);
    ++currentStepIndex;
    report(isCallChanged);
    return *currentStepItem;
  }

  // Undoes the step at the current history position in the list it went to. Callers check
  // CanMovePreviousByHistory first; without a step this throws out_of_range.
  T_Data MovePreviousByHistory(bool isCallChanged) {
    requireLive("MovePreviousByHistory");
    T_Class& list = listAt(currentStepIndex);
    --currentStepIndex;
    currentStepItem = &list;
    T_Data result = list.MovePrevious();
    report(isCallChanged);
    return result;
  }

  // Redoes the next recorded step in the list it went to. Callers check
  // CanMoveNextByHistory first; without a step this throws out_of_range.
  T_Data MoveNextByHistory(bool isCallChanged) {
    requireLive("MoveNextByHistory");
    T_Class& list = listAt(int64_t{currentStepIndex} + 1);
    ++currentStepIndex;
    currentStepItem = &list;
    T_Data result = list.MoveNext();
    report(isCallChanged);
    return result;
  }

  bool CanMoveNextByHistory() const {
    return !cleaned_ && int64_t{currentStepIndex} < static_cast<int64_t>(historyList.size()) - 1;
  }
  bool CanMovePreviousByHistory() const { return currentStepIndex >= 0; }

  // Drops every list and the history; the object is unusable afterwards.
  void CleanHistoryList() {
    stepManagerDic.clear();
    historyList.clear();
    currentStepIndex = -1;
    currentStepItem = nullptr;
    cleaned_ = true;
  }

  std::map<T_Type, std::unique_ptr<T_Class>> stepManagerDic;
  std::vector<T_Type> historyList;
  std::function<void(const T_Type&, T_Class&)> OnInitializeItemAction;
  int32_t currentStepIndex = -1;
  T_Class* currentStepItem = nullptr;

 private:
  void requireLive(const char* operation) const {
    if (cleaned_)
      throw std::logic_error(std::string("StepMultiManagerBasic::") + operation + " after CleanHistoryList");
  }

  T_Class& listAt(int64_t position) {
    if (position < 0 || position >= static_cast<int64_t>(historyList.size()))
      throw std::out_of_range("StepMultiManagerBasic: no recorded step at history position " +
                              std::to_string(position));
    return *stepManagerDic.at(historyList[static_cast<size_t>(position)]);
  }

  void report(bool isCallChanged) {
    if (isCallChanged)
      CallEditNativeAPI::ReportEditCompStepManagerState(CanMovePreviousByHistory(), CanMoveNextByHistory());
  }

  bool cleaned_ = false;
};

}  // namespace VeskEditEngine::StepControl
