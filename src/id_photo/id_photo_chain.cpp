/*
 * Runs a list of image stages incrementally: it records only the tail of the list that is out of
 * date and keeps earlier results in render targets. Stages are added first, Prepare then builds a
 * plan that assigns each non-external image a slot, and targets_ is indexed by those slots, so the
 * plan and the targets must change together. Each recording first plans again if a stage's
 * neutrality changed, then fits the mask-size targets, and only then asks the plan where to start.
 * Stages reach textures through StageTextures, which looks them up at the time of the call.
 * Afterwards the plan is told what ran, which is what the next start is worked out from.
 */
#include "id_photo/id_photo_chain.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/log.h"

namespace VeskEditEngine::IDPhoto {

namespace {

bool Contains(const std::vector<ChainImage>& images, ChainImage image) {
  return std::find(images.begin(), images.end(), image) != images.end();
}

// Makes the GPU memory of `target` unless it has it; false, logged, when it cannot.
bool MakeMemory(vesk::RenderTexture& target) {
  if (target.IsCreated() || target.Create()) return true;
  vesk::log::error("ID-photo chain: cannot create the target " + target.name);
  return false;
}

}  // namespace

// The view of the chain one stage records with: only what it declared.
class IDPhotoChain::StageTextures final : public ChainTextures {
 public:
  // The view of stage `k` in a run that starts at stage `start`.
  StageTextures(const IDPhotoChain& chain, ChainStage::Declaration declaration, int k, int start)
      : chain_(chain), declaration_(std::move(declaration)), k_(k), start_(start) {}

  vesk::Texture* Read(ChainImage image) const override {
    // The plan places images from the declarations alone, so an undeclared read could find a
    // target that already holds another image.
    if (!Contains(declaration_.reads, image)) Refuse(image, "reads");
    return chain_.TextureOf(image);
  }
  vesk::RenderTexture* Write(ChainImage image) const override {
    if (!Contains(declaration_.writes, image)) Refuse(image, "writes");
    return chain_.TargetOf(image);
  }
  bool Holds(ChainImage image) const override {
    if (!Contains(declaration_.reads, image)) Refuse(image, "reads");
    // Externals are never drawn by the chain, so being bound is all that counts for them. For the
    // rest the answer depends on where this run started.
    if (chain_.plan_.IsExternal(image)) return chain_.TextureOf(image) != nullptr;
    return chain_.plan_.HoldsAt(image, k_, start_);
  }

 private:
  [[noreturn]] void Refuse(ChainImage image, const char* verb) const {
    throw std::logic_error("ID-photo chain: stage " + std::string(declaration_.name) + " " + verb + " " +
                           std::string(NameOf(image)) + " without declaring it");
  }

  const IDPhotoChain& chain_;
  ChainStage::Declaration declaration_;
  int k_, start_;
};

IDPhotoChain::IDPhotoChain() = default;
IDPhotoChain::~IDPhotoChain() = default;

// Keeps a bare pointer: the stage must stay alive until Release, and the order of the calls is the
// order of the chain.
void IDPhotoChain::Add(ChainStage& stage) { stages_.push_back(&stage); }

void IDPhotoChain::AddPassThrough(std::string_view name, std::initializer_list<ChainImage> from,
                                  std::initializer_list<ChainImage> to) {
  passThroughs_.push_back(std::make_unique<PassThroughStage>(name, from, to));
  stages_.push_back(passThroughs_.back().get());
}

void IDPhotoChain::Keep(ChainImage image) {
  if (!Contains(kept_, image)) kept_.push_back(image);
}

void IDPhotoChain::MakeWhenDrawn(ChainImage image) {
  if (!Contains(madeWhenDrawn_, image)) madeWhenDrawn_.push_back(image);
}

bool IDPhotoChain::MadeWhenDrawn(int slot) const {
  for (int i = 0; i < kChainImageCount; ++i) {
    const auto image = ChainImage(i);
    // Looks only at images that are their own root, since an image passed through from another has
    // no content of its own. One such image in the slot that is not on the list is enough for
    // false: the shared target is then needed in ordinary runs.
    if (plan_.RootOf(image) == image && plan_.SlotOf(image) == slot && !Contains(madeWhenDrawn_, image)) return false;
  }
  return true;
}

std::vector<ChainStage::Declaration> IDPhotoChain::Declarations() const {
  std::vector<ChainStage::Declaration> declarations;
  for (const ChainStage* s : stages_) {
    declarations.push_back(s->Declare());
    // Only ever sets the flag, so a stage that declares itself a pass-through stays one whatever
    // IsNeutral() says.
    if (s->IsNeutral()) declarations.back().passThrough = true;
  }
  return declarations;
}

std::string IDPhotoChain::TargetName(int slot) const { return "IP_" + std::string(NameOf(plan_.FirstImageOf(slot))); }

std::unique_ptr<vesk::RenderTexture> IDPhotoChain::NewPictureTarget(int slot) const {
  auto target = std::make_unique<vesk::RenderTexture>(width_, height_);
  target->name = TargetName(slot);
  return target;
}

bool IDPhotoChain::Prepare(int width, int height) {
  targets_.clear();
  retired_.clear();
  width_ = width;
  height_ = height;
  plan_ = ChainPlan(Declarations(), kept_);

  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  for (int slot = 0; slot < plan_.slotCount(); ++slot) {
    // The empty entry goes in first so that indices keep matching slots when a slot is skipped.
    // Mask-size slots stay null here, as their size is known only from the bound mask;
    // FitMaskTargets fills them at recording.
    targets_.push_back(nullptr);
    if (plan_.slotSize(slot) != ChainImageSize::Picture) continue;
    auto target = NewPictureTarget(slot);
    // Paging in a picture-size target costs about a copy: only what is used before the
    // first run is made now.
    if (!MadeWhenDrawn(slot) && HoldsKept(slot) && !MakeMemory(*target)) {
      // This also drops the stages and kept images, so after a failure the chain must be declared
      // again before another Prepare.
      Release();
      return false;
    }
    targets_.back() = std::move(target);
  }
  // The new targets hold nothing yet, so every stage counts as changed. That covers pending input
  // changes too, which is why they are dropped. Textures already bound stay bound.
  for (ChainStage* s : stages_) s->MarkChanged();
  changedInputs_.clear();
  prepared_ = true;
  return true;
}

bool IDPhotoChain::HoldsKept(int slot) const {
  return std::any_of(kept_.begin(), kept_.end(), [&](ChainImage image) { return plan_.SlotOf(image) == slot; });
}

bool IDPhotoChain::MakeTargets() {
  if (!prepared_) return false;
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  for (int slot = 0; slot < plan_.slotCount(); ++slot) {
    vesk::RenderTexture* target = targets_[slot].get();
    if (target != nullptr && !MadeWhenDrawn(slot) && !MakeMemory(*target)) return false;
  }
  return true;
}

void IDPhotoChain::PlanAgainIfNeutralityChanged() {
  std::vector<ChainStage::Declaration> declarations = Declarations();
  int firstToggled = -1;
  // Compares by position with the plan in force, so the list of stages must be the one Prepare
  // planned.
  for (int k = 0; k < int(declarations.size()) && firstToggled < 0; ++k) {
    if (declarations[k].passThrough != plan_.stage(k).passThrough) firstToggled = k;
  }
  if (firstToggled < 0) return;
  // The old plan is kept for the move below, because only it knows which image each existing
  // target holds.
  const ChainPlan old = std::move(plan_);
  plan_ = ChainPlan(std::move(declarations), kept_);
  MoveTargetsTo(old, std::move(targets_));
  // What the stages after it read is not what it was.
  for (int k = firstToggled; k < int(stages_.size()); ++k) stages_[k]->MarkChanged();
}

// Hands out the old targets in falling order of value: first to the slot of the image they hold,
// then as spares of the right size, and last come new ones for picture slots still empty. Whatever
// found no slot is retired. Mask-size slots may stay null, to be filled by FitMaskTargets.
void IDPhotoChain::MoveTargetsTo(const ChainPlan& old, std::vector<std::unique_ptr<vesk::RenderTexture>> targets) {
  retired_.clear();
  targets_.clear();
  targets_.resize(size_t(plan_.slotCount()));
  for (int slot = 0; slot < int(targets.size()); ++slot) {
    const ChainImage held = old.HeldIn(slot);
    // Content is worth keeping only if the image still has a target of its own. One that has
    // become an alias of another image, or of an external one, leaves its target as a spare.
    if (!targets[slot] || held == ChainImage::kCount || plan_.RootOf(held) != held || plan_.IsExternal(held)) continue;
    auto& to = targets_[plan_.SlotOf(held)];
    // Two old images can now share a slot. The first one found keeps its content and the other's
    // target becomes a spare.
    if (to) continue;
    to = std::move(targets[slot]);
    // The new plan was built from declarations only and cannot know that this content survived.
    plan_.MarkHeld(held);
  }
  // A slot drawn at every run takes a target already made before one that is not.
  const vesk::Texture* mask = bound_[int(ChainImage::PersonMask)];
  const auto takeSpare = [&](int slot, bool made) {
    const bool picture = plan_.slotSize(slot) == ChainImageSize::Picture;
    // Without a mask the wanted size is 0 x 0, so mask-size slots find no spare.
    const int w = picture ? width_ : mask ? mask->width() : 0, h = picture ? height_ : mask ? mask->height() : 0;
    for (auto& spare : targets) {
      // Also ends the search once a spare was taken, so a slot never takes two.
      if (targets_[slot]) return;
      if (spare && spare->IsCreated() == made && spare->width() == w && spare->height() == h) {
        targets_[slot] = std::move(spare);
      }
    }
  };
  for (int slot = 0; slot < plan_.slotCount(); ++slot) takeSpare(slot, !MadeWhenDrawn(slot));
  // Second choice, for slots whose preferred kind ran out. With one made spare, a free slot 0 made
  // when drawn and a free slot 1 drawn at every run, the first pass gives the spare to slot 1 and
  // slot 0 gets a new target without memory.
  for (int slot = 0; slot < plan_.slotCount(); ++slot) takeSpare(slot, MadeWhenDrawn(slot));
  for (int slot = 0; slot < plan_.slotCount(); ++slot) {
    if (!targets_[slot] && plan_.slotSize(slot) == ChainImageSize::Picture) targets_[slot] = NewPictureTarget(slot);
  }
  for (int slot = 0; slot < plan_.slotCount(); ++slot) {
    if (targets_[slot]) targets_[slot]->name = TargetName(slot);
  }
  for (auto& target : targets) {
    if (target) retired_.push_back(std::move(target));
  }
}

void IDPhotoChain::MakeTargetsOf(int k) {
  for (ChainImage w : plan_.stage(k).writes) {
    // One that cannot be made is logged; the draws into it are skipped.
    if (vesk::RenderTexture* target = TargetOf(w); target != nullptr && !Contains(madeWhenDrawn_, w)) {
      MakeMemory(*target);
    }
  }
}

void IDPhotoChain::Fill(ChainImage image, vesk::Texture* fill) {
  vesk::RenderTexture* target = TargetOf(image);
  if (target == nullptr || fill == nullptr) return;
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  // Copies outside any command list and tells the plan nothing, so Holds() does not change and the
  // next recording does not take the fill for a stage's result.
  vesk::Graphics::Copy(fill, target);
}

void IDPhotoChain::Release() {
  for (auto& target : targets_) {
    // Entries can be null: mask-size slots before a mask is bound, or the slot Prepare was working
    // on when it failed.
    if (target) target->Release();
  }
  targets_.clear();
  retired_.clear();
  stages_.clear();
  passThroughs_.clear();
  kept_.clear();
  madeWhenDrawn_.clear();
  plan_ = ChainPlan();
  bound_.fill(nullptr);
  changedInputs_.clear();
  prepared_ = false;
}

void IDPhotoChain::Bind(ChainImage image, vesk::Texture* texture) { bound_[int(image)] = texture; }

void IDPhotoChain::InputChanged(ChainImage image) {
  if (!Contains(changedInputs_, image)) changedInputs_.push_back(image);
}

vesk::Texture* IDPhotoChain::TextureOf(ChainImage image) const {
  if (!prepared_) return nullptr;
  // Goes through the root, so an image passed through from Source returns whatever is bound as
  // Source at this moment. That is why binding another texture needs no run.
  if (plan_.IsExternal(image)) return bound_[int(plan_.RootOf(image))];
  vesk::RenderTexture* target = targets_[plan_.SlotOf(image)].get();
  // A target without GPU memory counts as absent, while TargetOf still returns it so that the
  // writing stage can make it.
  return target != nullptr && target->IsCreated() ? target : nullptr;
}

vesk::RenderTexture* IDPhotoChain::TargetOf(ChainImage image) const {
  if (!prepared_ || plan_.IsExternal(image)) return nullptr;
  return targets_[plan_.SlotOf(image)].get();
}

bool IDPhotoChain::FitMaskTargets() {
  const vesk::Texture* mask = bound_[int(ChainImage::PersonMask)];
  bool fitted = true;
  for (int slot = 0; slot < plan_.slotCount(); ++slot) {
    if (plan_.slotSize(slot) != ChainImageSize::Mask) continue;
    auto& target = targets_[slot];
    if (mask == nullptr) {
      target.reset();
      continue;
    }
    if (target && target->width() == mask->width() && target->height() == mask->height()) continue;
    target = std::make_unique<vesk::RenderTexture>(mask->width(), mask->height());
    target->name = TargetName(slot);
    // The replacement target is blank. Without this the plan would go on counting the old
    // mask-size images as held and could start the run after the stage that writes them.
    plan_.ForgetSize(ChainImageSize::Mask);
    if (!MakeMemory(*target)) {
      // Left null, the slot reads as absent and is tried again at the next recording.
      target.reset();
      fitted = false;
    }
  }
  return fitted;
}

int IDPhotoChain::Record(vesk::CommandBuffer& commands, const ChainStage* first) {
  if (!prepared_) return 0;
  int firstIndex = 0;
  if (first != nullptr) {
    const auto it = std::find(stages_.begin(), stages_.end(), first);
    // A stage that is not in the chain is treated like null: the whole chain may run.
    firstIndex = it == stages_.end() ? 0 : int(it - stages_.begin());
  }
  // Must come before the flags are collected, since it marks stages as changed, and before the
  // mask targets are fitted, since it can leave new mask slots empty.
  PlanAgainIfNeutralityChanged();
  FitMaskTargets();
  std::vector<bool> changed;
  for (const ChainStage* s : stages_) changed.push_back(s->HasChanged());
  const int start = plan_.RunStart(changed, changedInputs_, firstIndex);
  if (start < 0) return 0;
  return RecordFrom(start, commands);
}

int IDPhotoChain::RecordAll(vesk::CommandBuffer& commands) {
  if (!prepared_) return 0;
  PlanAgainIfNeutralityChanged();
  FitMaskTargets();
  return RecordFrom(0, commands);
}

int IDPhotoChain::RecordFrom(int start, vesk::CommandBuffer& commands) {
  int recorded = 0;
  // Runs to the end even over unchanged stages, because their inputs may just have been drawn
  // again.
  for (int k = start; k < int(stages_.size()); ++k) {
    ChainStage& stage = *stages_[k];
    const ChainStage::Declaration& declaration = plan_.stage(k);
    if (declaration.onRequest) continue;  // keeps its changes for the request
    if (!declaration.passThrough) {
      MakeTargetsOf(k);
      stage.Record(commands, StageTextures(*this, declaration, k, start));
      ++recorded;
    }
    stage.ClearChanged();
  }
  // Told only after the loop, so that Holds() calls made while the stages record are answered from
  // the state before this run.
  plan_.MarkRan(start);
  // An input's change is consumed once every stage reading it has run again.
  std::erase_if(changedInputs_, [&](ChainImage input) {
    // A run limited by `first` can start after a reader. If stages 1 and 4 read the mask and the
    // run starts at 3, the change stays pending for stage 1; a run from 1 or earlier consumes it.
    for (int k = 0; k < start; ++k) {
      if (plan_.Reads(k, input)) return false;
    }
    return true;
  });
  return recorded;
}

// Works with the plan and mask targets as they stand, without planning again or fitting. Pending
// input changes are left for the next run, and a stage that is not in the chain is ignored.
void IDPhotoChain::RecordOnly(ChainStage& stage, vesk::CommandBuffer& commands) {
  const auto it = std::find(stages_.begin(), stages_.end(), &stage);
  if (!prepared_ || it == stages_.end()) return;
  const int k = int(it - stages_.begin());
  const ChainStage::Declaration& declaration = plan_.stage(k);
  if (declaration.passThrough) return;
  MakeTargetsOf(k);
  // Passing k as the start as well makes Holds() answer as for a run that begins at this stage,
  // with nothing before it drawn anew.
  stage.Record(commands, StageTextures(*this, declaration, k, k));
  stage.ClearChanged();
  plan_.MarkStageRan(k);
}

}  // namespace VeskEditEngine::IDPhoto
