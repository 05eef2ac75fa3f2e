#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>

#include "platform/math/vector.h"

namespace VeskCameraEngine {

// The integer 3-D line from the whole-number part of `p_start` to that of `p_end`, both
// included, as a lazy view. With `p_steps` both ends are first multiplied by it and each
// point is divided by it again, giving a finer lattice.
//
// Non-finite ends, ends beyond +-2^30 after scaling, or p_steps < 1 give an empty view and
// a log line.
class Bresenham3D : public std::ranges::view_base {
 public:
  class iterator {
   public:
    using value_type = vesk::Vector3;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;  // yields values, not references

    iterator() = default;
    explicit iterator(const Bresenham3D& line) : line_(&line), done_(!line.valid_) {
      for (int i = 0; i < 3; ++i) at_[i] = line.start_[i];
      errorA_ = line.twice_[line.sideA_] - line.twice_[line.lead_] / 2;
      errorB_ = line.twice_[line.sideB_] - line.twice_[line.lead_] / 2;
    }

    vesk::Vector3 operator*() const {
      const auto steps = static_cast<float>(line_->steps_);
      return {static_cast<float>(at_[0]) / steps, static_cast<float>(at_[1]) / steps,
              static_cast<float>(at_[2]) / steps};
    }
    iterator& operator++() {
      const Bresenham3D& l = *line_;
      if (at_[l.lead_] == l.end_[l.lead_]) {
        done_ = true;
        return *this;
      }
      if (errorA_ >= 0) {
        at_[l.sideA_] += l.sign_[l.sideA_];
        errorA_ -= l.twice_[l.lead_];
      }
      if (errorB_ >= 0) {
        at_[l.sideB_] += l.sign_[l.sideB_];
        errorB_ -= l.twice_[l.lead_];
      }
      at_[l.lead_] += l.sign_[l.lead_];
      errorA_ += l.twice_[l.sideA_];
      errorB_ += l.twice_[l.sideB_];
      return *this;
    }
    iterator operator++(int) {
      iterator copy = *this;
      ++*this;
      return copy;
    }
    bool operator==(const iterator& other) const {
      return done_ == other.done_ && (done_ || at_[line_->lead_] == other.at_[line_->lead_]);
    }
    bool operator==(std::default_sentinel_t) const { return done_; }

   private:
    const Bresenham3D* line_ = nullptr;
    int64_t at_[3] = {};
    int64_t errorA_ = 0, errorB_ = 0;
    bool done_ = true;
  };

  Bresenham3D() = default;
  Bresenham3D(vesk::Vector3 p_start, vesk::Vector3 p_end, int p_steps = 1);

  iterator begin() const { return iterator(*this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  bool valid_ = false;
  int steps_ = 1;
  int64_t start_[3] = {}, end_[3] = {};
  int64_t twice_[3] = {};  // doubled absolute differences
  int64_t sign_[3] = {};
  int lead_ = 0, sideA_ = 1, sideB_ = 2;
};

}  // namespace VeskCameraEngine
