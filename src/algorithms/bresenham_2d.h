#pragma once

#include <cstddef>
#include <iterator>
#include <ranges>

#include "platform/math/vector.h"

namespace VeskCameraEngine {

// The whole-number points of the line from `start` to `end`, both included, as a lazy
// view. The driving axis steps by one; the error update comes before each point, so the
// first point is `start`. Coordinates are truncated toward zero.
//
// Ends that are not finite or lie beyond +-2^24 (where a float can no longer step by one)
// give an empty view and a log line.
class Bresenham2D : public std::ranges::view_base {
 public:
  class iterator {
   public:
    using value_type = vesk::Vector2Int;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;  // yields values, not references

    iterator() = default;
    explicit iterator(const Bresenham2D& line)
        : line_(&line), lead_(line.leadStart_), side_(line.sideStart_), error_(line.errorStart_) {
      done_ = !line.valid_ || passed();
      if (!done_) advanceError();
    }

    vesk::Vector2Int operator*() const {
      const auto lead = static_cast<int>(lead_), side = static_cast<int>(side_);
      return line_->xDrives_ ? vesk::Vector2Int{lead, side} : vesk::Vector2Int{side, lead};
    }
    iterator& operator++() {
      lead_ += line_->leadStep_;
      if (passed()) done_ = true;
      else advanceError();
      return *this;
    }
    iterator operator++(int) {
      iterator copy = *this;
      ++*this;
      return copy;
    }
    bool operator==(const iterator& other) const {
      return done_ == other.done_ && (done_ || lead_ == other.lead_);
    }
    bool operator==(std::default_sentinel_t) const { return done_; }

   private:
    bool passed() const { return line_->leadStep_ > 0 ? lead_ > line_->leadEnd_ : lead_ < line_->leadEnd_; }
    void advanceError() {
      if (error_ <= 0) {
        error_ += 2 * line_->dSide_;
      } else {
        error_ += 2 * (line_->dSide_ - line_->dLead_);
        side_ += line_->sideStep_;
      }
    }

    const Bresenham2D* line_ = nullptr;
    float lead_ = 0, side_ = 0, error_ = 0;
    bool done_ = true;
  };

  Bresenham2D() = default;
  Bresenham2D(vesk::Vector2 start, vesk::Vector2 end);

  iterator begin() const { return iterator(*this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  bool valid_ = false;
  bool xDrives_ = true;
  float leadStart_ = 0, leadEnd_ = 0, leadStep_ = 1;
  float sideStart_ = 0, sideStep_ = 1;
  float dLead_ = 0, dSide_ = 0;
  float errorStart_ = 0;
};

}  // namespace VeskCameraEngine
