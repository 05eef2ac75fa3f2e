#include "id_photo/chain_plan.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace VeskEditEngine::IDPhoto {

namespace {

[[noreturn]] void Fault(const ChainStage::Declaration& stage, ChainImage image, const char* what) {
  throw std::logic_error("ID-photo chain: stage " + std::string(stage.name) + " " + what + " " +
                         std::string(NameOf(image)));
}

}  // namespace

ChainPlan::ChainPlan(std::vector<ChainStage::Declaration> stages, std::vector<ChainImage> kept)
    : stages_(std::move(stages)) {
  constexpr int kUnwritten = -2;
  for (int i = 0; i < kChainImageCount; ++i) root_[i] = ChainImage(i);
  producer_.fill(kUnwritten);
  std::array<bool, kChainImageCount> read{};

  // Who writes what; pass-throughs alias their outputs to their inputs.
  for (int k = 0; k < stageCount(); ++k) {
    const ChainStage::Declaration& s = stages_[k];
    for (ChainImage r : s.reads) {
      if (producer_[int(RootOf(r))] == kUnwritten && producer_[int(r)] == kUnwritten) {
        // Read first: an external image, unless a later stage writes it (checked below).
        read[int(r)] = true;
      }
    }
    for (size_t i = 0; i < s.writes.size(); ++i) {
      const ChainImage w = s.writes[i];
      if (producer_[int(w)] != kUnwritten || root_[int(w)] != w) Fault(s, w, "writes an image already written:");
      if (read[int(w)]) Fault(s, w, "writes an image an earlier stage reads:");
      if (s.passThrough) {
        root_[int(w)] = RootOf(s.reads[i]);
        producer_[int(w)] = producer_[int(RootOf(s.reads[i]))];
      } else {
        producer_[int(w)] = k;
      }
    }
  }
  for (int i = 0; i < kChainImageCount; ++i) {
    if (producer_[i] == kUnwritten) producer_[i] = kExternal;
  }

  // Each image's life ends at its last reader, or at the end of the chain when kept.
  lastRead_.fill(-1);
  auto& lastRead = lastRead_;
  for (int k = 0; k < stageCount(); ++k) {
    for (ChainImage r : stages_[k].reads) lastRead[int(RootOf(r))] = std::max(lastRead[int(RootOf(r))], k);
  }
  for (ChainImage image : kept) lastRead[int(RootOf(image))] = stageCount();

  // Greedy slot sharing in chain order: an image takes a slot of its size freed by an
  // image whose last reader came before its writer.
  slot_.fill(kExternal);
  std::vector<int> slotFreeFrom;  // first stage that may write the slot again
  for (int k = 0; k < stageCount(); ++k) {
    const ChainStage::Declaration& s = stages_[k];
    if (s.passThrough) continue;
    for (size_t i = 0; i < s.writes.size(); ++i) {
      const ChainImage w = s.writes[i];
      const ChainImageSize size = SizeOf(w);
      int chosen = -1;
      if (i == 0 && DrawsOverItsInput(k)) chosen = slot_[int(RootOf(s.reads[0]))];
      for (int slot = 0; slot < slotCount() && chosen < 0; ++slot) {
        if (slotSizes_[slot] == size && slotFreeFrom[slot] <= k) chosen = slot;
      }
      if (chosen < 0) {
        chosen = slotCount();
        slotSizes_.push_back(size);
        slotFreeFrom.push_back(0);
      }
      slot_[int(w)] = chosen;
      // Free after the last reader; never in the writer's own stage (a stage's outputs
      // must not share a target); never when nobody reads it, till the next stage.
      slotFreeFrom[chosen] = std::max(lastRead[int(w)], k) + 1;
    }
  }
  holder_.assign(slotSizes_.size(), -1);
}

ChainImage ChainPlan::FirstImageOf(int slot) const {
  for (int i = 0; i < kChainImageCount; ++i) {
    if (root_[i] == ChainImage(i) && slot_[i] == slot) return ChainImage(i);
  }
  return ChainImage::kCount;
}

bool ChainPlan::Reads(int stage, ChainImage image) const {
  const auto& reads = stages_[stage].reads;
  return std::any_of(reads.begin(), reads.end(), [&](ChainImage r) { return RootOf(r) == RootOf(image); });
}

bool ChainPlan::Holds(ChainImage image) const {
  const int slot = SlotOf(image);
  return slot == kExternal || holder_[slot] == int(RootOf(image));
}

bool ChainPlan::DrawsOverItsInput(int k) const {
  const ChainStage::Declaration& s = stages_[k];
  if (!s.inPlace || s.reads.empty() || s.writes.empty()) return false;
  const ChainImage input = RootOf(s.reads[0]);
  return producer_[int(input)] != kExternal && SizeOf(input) == SizeOf(s.writes[0]) && lastRead_[int(input)] == k;
}

bool ChainPlan::HoldsAt(ChainImage image, int k, int start) const {
  const int slot = SlotOf(image);
  if (slot == kExternal) return true;
  const int maker = producer_[int(RootOf(image))];
  if (maker >= k) return false;
  if (maker >= start) return true;
  // Made by an earlier run: still there unless this run has drawn another image into it.
  for (int j = std::max(start, 0); j < k; ++j) {
    if (stages_[j].passThrough || stages_[j].onRequest) continue;
    for (ChainImage w : stages_[j].writes) {
      if (slot_[int(w)] == slot) return false;
    }
  }
  return Holds(image);
}

bool ChainPlan::KeepsItsInput(int k, ChainImage image) const {
  if (!DrawsOverItsInput(k) || RootOf(image) != RootOf(stages_[k].reads[0])) return false;
  const ChainImage output = stages_[k].writes[0];
  return holder_[SlotOf(output)] == int(output);
}

int ChainPlan::RunStart(const std::vector<bool>& changed, const std::vector<ChainImage>& changedInputs,
                        int first) const {
  int start = -1;
  for (int k = std::max(first, 0); k < stageCount() && start < 0; ++k) {
    if (stages_[k].passThrough || stages_[k].onRequest) continue;
    bool due = k < int(changed.size()) && changed[k];
    for (ChainImage input : changedInputs) due = due || Reads(k, input);
    if (due) start = k;
  }
  if (start < 0) return -1;
  // Step back while the run would read an image made before it that is gone.
  for (bool moved = true; moved;) {
    moved = false;
    for (int k = start; k < stageCount() && !moved; ++k) {
      if (stages_[k].onRequest) continue;
      for (ChainImage r : stages_[k].reads) {
        const int maker = producer_[int(RootOf(r))];
        // A stage drawing in place over its own older output starts from what it kept.
        if (k == start && KeepsItsInput(k, r)) continue;
        if (maker != kExternal && maker < start && !Holds(r)) {
          start = maker;
          moved = true;
          break;
        }
      }
    }
  }
  return start;
}

void ChainPlan::MarkRan(int start) {
  for (int k = std::max(start, 0); k < stageCount(); ++k) {
    if (!stages_[k].onRequest) {
      MarkStageRan(k);
      continue;
    }
    // Not drawn in a run: what it made before no longer matches its inputs.
    for (ChainImage w : stages_[k].writes) {
      if (holder_[slot_[int(w)]] == int(w)) holder_[slot_[int(w)]] = -1;
    }
  }
}

void ChainPlan::MarkStageRan(int k) {
  if (k < 0 || k >= stageCount() || stages_[k].passThrough) return;
  for (ChainImage w : stages_[k].writes) holder_[slot_[int(w)]] = int(w);
}

ChainImage ChainPlan::HeldIn(int slot) const {
  return slot >= 0 && slot < slotCount() && holder_[slot] >= 0 ? ChainImage(holder_[slot]) : ChainImage::kCount;
}

void ChainPlan::MarkHeld(ChainImage image) {
  const int slot = SlotOf(image);
  if (slot != kExternal) holder_[slot] = int(RootOf(image));
}

void ChainPlan::Forget() { std::fill(holder_.begin(), holder_.end(), -1); }

void ChainPlan::ForgetSize(ChainImageSize size) {
  for (int slot = 0; slot < slotCount(); ++slot) {
    if (slotSizes_[slot] == size) holder_[slot] = -1;
  }
}

}  // namespace VeskEditEngine::IDPhoto
