/*
 * Keeps a vector of id and value pairs sorted by id, with one entry per id, so that each operation
 * finds its place by binary search.
 */
#include "platform/graphics/property_sheet.h"

#include <algorithm>

namespace vesk {
namespace {

// A template so that const and mutable vectors each get their own iterator type.
template <class Entries>
auto LowerBound(Entries& entries, int id) {
  return std::lower_bound(entries.begin(), entries.end(), id,
                          [](const auto& e, int key) { return e.first < key; });
}

}  // namespace

void PropertySheet::Set(int id, PropertyValue value) {
  auto it = LowerBound(entries_, id);
  if (it != entries_.end() && it->first == id) {
    it->second = std::move(value);
  } else {
    // Inserting at the lower bound keeps the order; it can move entries, so pointers from an
    // earlier Find must not be kept.
    entries_.insert(it, {id, std::move(value)});
  }
}

const PropertyValue* PropertySheet::Find(int id) const {
  auto it = LowerBound(entries_, id);
  return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

void PropertySheet::Remove(int id) {
  auto it = LowerBound(entries_, id);
  if (it != entries_.end() && it->first == id) entries_.erase(it);
}

}  // namespace vesk
