#pragma once

#include <array>
#include <vector>

#include "id_photo/chain_image.h"
#include "id_photo/chain_stage.h"

namespace VeskEditEngine::IDPhoto {

// Where each image of a declared chain lives, and which stages must run again after a
// change. Plain data, no GL: the chain turns slots into render targets.
//
// Targets ("slots") are shared between images whose lives do not overlap: an image lives
// from the stage that writes it to the last stage that reads it, or to the end of the
// chain when it is kept (the displayed picture, what the saved picture reads). So no
// stage can overwrite an image that is still to be read in the same run. A stage that
// draws in place gets its input's target for its output when it is the input's last
// reader.
//
// A later run may start in the middle of the chain. It then reads images that earlier
// runs made; an image whose slot has been taken over by a later image since is gone, and
// the run starts at that image's maker instead.
class ChainPlan {
 public:
  static constexpr int kExternal = -1;  // slot of an image given from outside

  ChainPlan() = default;
  // Throws std::logic_error for a chain that cannot work: an image written twice, or
  // read before the stage that writes it.
  ChainPlan(std::vector<ChainStage::Declaration> stages, std::vector<ChainImage> kept);

  int stageCount() const { return int(stages_.size()); }
  // Stage k as planned (a neutral stage is planned as a pass-through).
  const ChainStage::Declaration& stage(int k) const { return stages_[k]; }
  int slotCount() const { return int(slotSizes_.size()); }
  ChainImageSize slotSize(int slot) const { return slotSizes_[slot]; }
  // The image a pass-through hands on stands for the one it was handed.
  ChainImage RootOf(ChainImage image) const { return root_[int(image)]; }
  int SlotOf(ChainImage image) const { return slot_[int(RootOf(image))]; }
  bool IsExternal(ChainImage image) const { return SlotOf(image) == kExternal; }
  // The first image planned into `slot` (a name for its target).
  ChainImage FirstImageOf(int slot) const;

  // First stage of the run that brings the chain up to date, or -1 when nothing needs to
  // run. `changed[k]` says stage k's settings changed; `changedInputs` are external
  // images with new content. Stages before `first` are not asked for (their changes wait
  // for a request that covers them) unless the run needs an image they made that is gone.
  int RunStart(const std::vector<bool>& changed, const std::vector<ChainImage>& changedInputs, int first = 0) const;
  // Records that stages `start` to the end have run.
  void MarkRan(int start);
  // Records that stage k alone has run.
  void MarkStageRan(int k);
  // Every slot forgets what it holds (new targets): the next run starts at the beginning.
  void Forget();
  void ForgetSize(ChainImageSize size);
  bool Holds(ChainImage image) const;
  // The image `slot` holds now (a root image), kCount when none.
  ChainImage HeldIn(int slot) const;
  // `image`'s slot holds it: its target, content and all, comes from an earlier plan.
  void MarkHeld(ChainImage image);

  // Does stage k read `image` (after pass-throughs)?
  bool Reads(int stage, ChainImage image) const;
  // Whether `image` holds its content when stage k of a run from `start` draws.
  bool HoldsAt(ChainImage image, int k, int start) const;
  // Stage k draws its first output over its first input, in the input's target.
  bool DrawsOverItsInput(int k) const;

 private:
  // Stage k draws in place and its target holds its own output: it can start a run
  // without `image`, its input, being made again.
  bool KeepsItsInput(int k, ChainImage image) const;

  std::vector<ChainStage::Declaration> stages_;
  std::array<int, kChainImageCount> lastRead_{};  // last stage reading the root image; end when kept
  std::array<ChainImage, kChainImageCount> root_{};
  std::array<int, kChainImageCount> slot_{};
  std::array<int, kChainImageCount> producer_{};  // stage writing the root image; -1 external
  std::vector<ChainImageSize> slotSizes_;
  std::vector<int> holder_;  // image (root) each slot holds now; -1 nothing valid
};

}  // namespace VeskEditEngine::IDPhoto
