#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "id_photo/chain_image.h"
#include "id_photo/chain_plan.h"
#include "id_photo/chain_stage.h"

namespace vesk {
class CommandBuffer;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// The ID-photo chain: its stages in order, the render targets its plan asks for, and the
// recording of the part of it that must run again.
//
//   chain.Add(stage) ... ;  chain.Keep(Output);
//   chain.Prepare(w, h);    chain.Bind(Source, picture); ...
//   chain.Record(commands)  records the stages whose settings or inputs changed (and the
//                           ones after them) and nothing when nothing changed.
//
// The recorded list is meant to run once: the targets keep what it drew, so an idle
// frame needs no draw at all.
//
// A stage that is neutral (ChainStage::IsNeutral) is planned as a pass-through. When a
// stage becomes neutral or stops being so, the next recording plans the chain again
// first: targets whose image lives on keep it, the others are reused or made when their
// image is first drawn, and the stages after it are recorded again.
class IDPhotoChain {
 public:
  IDPhotoChain();
  ~IDPhotoChain();
  IDPhotoChain(const IDPhotoChain&) = delete;
  IDPhotoChain& operator=(const IDPhotoChain&) = delete;

  // ---- Declaration, before Prepare ----------------------------------------------------
  void Add(ChainStage& stage);
  // Keeps the place of a stage not built yet (see PassThroughStage); the chain owns it.
  void AddPassThrough(std::string_view name, std::initializer_list<ChainImage> from,
                      std::initializer_list<ChainImage> to);
  // `image` must still hold its content at the end of the chain (the displayed picture).
  void Keep(ChainImage image);
  // `image` is often never drawn (the sticker mask without a sticker): its target is not
  // made at Prepare but by the stage writing it, when it first draws it. Until then it is
  // absent (null) to readers, which stand in for it.
  void MakeWhenDrawn(ChainImage image);

  // Plans the targets and makes those of the kept images (the output, which the levels
  // correction works in before the chain first runs), their content undefined: every stage draws what it writes whole
  // before anything reads it. False, logged, when a target cannot be made; the chain is
  // then empty. Where targets live may change at a later recording (see above): ask
  // TextureOf again after each one.
  // Throws std::logic_error for a declaration that cannot work.
  bool Prepare(int width, int height);
  // Makes the other picture-size targets, except those made when drawn (otherwise the
  // first recording that draws them does). Paging one in costs the main thread about a
  // copy: best called while the GPU has work queued. False, logged, when one cannot be
  // made.
  bool MakeTargets();
  // Copies `fill` into the target of `image`: what stands in for it before the chain
  // first runs (a save composed from the output before any render).
  void Fill(ChainImage image, vesk::Texture* fill);
  bool IsPrepared() const { return prepared_; }
  // Frees the targets and forgets the declaration.
  void Release();

  // ---- Inputs --------------------------------------------------------------------------
  // The texture standing for an external image (null: absent). Binding another texture
  // of the same content needs no run; say InputChanged when the content is new.
  void Bind(ChainImage image, vesk::Texture* texture);
  void InputChanged(ChainImage image);

  // ---- Recording -----------------------------------------------------------------------
  // Appends to `commands` the run that brings the chain up to date, starting no earlier
  // than `first` unless an image the run needs is gone (null: the whole chain may run).
  // Returns the number of stages recorded (0: nothing changed).
  int Record(vesk::CommandBuffer& commands, const ChainStage* first = nullptr);
  // Records every stage, changed or not.
  int RecordAll(vesk::CommandBuffer& commands);
  // Records `stage` alone (a declared one), for an image needed before the chain ran.
  void RecordOnly(ChainStage& stage, vesk::CommandBuffer& commands);

  // Where `image` lives now: an external texture, a target of the plan, or null (also a
  // target not made yet).
  vesk::Texture* TextureOf(ChainImage image) const;
  vesk::RenderTexture* TargetOf(ChainImage image) const;
  // Whether `image` holds what the last run made of it.
  bool Holds(ChainImage image) const { return prepared_ && plan_.Holds(image); }
  int targetCount() const { return int(targets_.size()); }

 private:
  class StageTextures;
  // Every stage's declaration, a neutral stage's as a pass-through.
  std::vector<ChainStage::Declaration> Declarations() const;
  // Plans again when a stage's neutrality is no longer what the plan was made with.
  void PlanAgainIfNeutralityChanged();
  // The targets of the `old` plan go to the slots of the present one: each to the slot of
  // the image it holds when that image lives on, the rest to free slots of their size.
  void MoveTargetsTo(const ChainPlan& old, std::vector<std::unique_ptr<vesk::RenderTexture>> targets);
  std::string TargetName(int slot) const;
  std::unique_ptr<vesk::RenderTexture> NewPictureTarget(int slot) const;
  // Makes the targets stage k writes, unless they are made when drawn.
  void MakeTargetsOf(int k);
  int RecordFrom(int start, vesk::CommandBuffer& commands);
  // Makes or resizes the person-mask-size targets to the bound mask's size.
  bool FitMaskTargets();
  // Only images made when drawn live in `slot`.
  bool MadeWhenDrawn(int slot) const;
  // A kept image lives in `slot`.
  bool HoldsKept(int slot) const;

  std::vector<std::unique_ptr<ChainStage>> passThroughs_;
  std::vector<ChainStage*> stages_;
  std::vector<ChainImage> kept_;
  std::vector<ChainImage> madeWhenDrawn_;
  ChainPlan plan_;
  bool prepared_ = false;
  std::vector<std::unique_ptr<vesk::RenderTexture>> targets_;  // one per plan slot
  // Targets the last plan had and this one does not: a list recorded before may still
  // name them, so they live until the next plan.
  std::vector<std::unique_ptr<vesk::RenderTexture>> retired_;
  int width_ = 0, height_ = 0;
  std::array<vesk::Texture*, kChainImageCount> bound_{};
  std::vector<ChainImage> changedInputs_;
};

}  // namespace VeskEditEngine::IDPhoto
