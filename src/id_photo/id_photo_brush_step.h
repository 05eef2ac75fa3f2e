#pragma once

#include <string>

namespace VeskEditEngine::IDPhoto {

// One step of the mask brush history: where its mask is kept.
class IIDPhotoBrushStep {
 public:
  virtual ~IIDPhotoBrushStep() = default;
  // "Init": an empty (black) mask; otherwise the mask's file name in the cache folder.
  virtual const std::string& MaskPath() const = 0;
  virtual void SetMaskPath(std::string maskPath) = 0;
};

class IDPhotoBrushStep final : public IIDPhotoBrushStep {
 public:
  static constexpr const char* kInit = "Init";

  const std::string& MaskPath() const override { return maskPath_; }
  void SetMaskPath(std::string maskPath) override { maskPath_ = std::move(maskPath); }

 private:
  std::string maskPath_ = kInit;
};

}  // namespace VeskEditEngine::IDPhoto
