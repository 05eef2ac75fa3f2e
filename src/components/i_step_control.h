#pragma once

namespace VeskEditEngine::StepControl {

// Undo and redo of an edit component, as the scene controller drives them: it moves only
// after asking whether it can.
class IStepControl {
 public:
  virtual ~IStepControl() = default;
  virtual void MoveNext() = 0;
  virtual void MovePrevious() = 0;
  virtual bool CanMoveNext() = 0;
  virtual bool CanMovePrevious() = 0;
};

}  // namespace VeskEditEngine::StepControl
