// Unordered lists of integers as `jdxlist` records.
#pragma once

#include <algorithm>
#include <span>

#include "base/scalar.hpp"
#include "sparse/owned.hpp"

namespace tessolv {

inline std::span<Index> items(const jdxlist& list) { return {list.items, static_cast<std::size_t>(list.count)}; }

inline Owned<jdxlist> new_jdxlist(unsigned capacity) {
  auto list = new_record<jdxlist>({.capacity = capacity});
  resize_array(list->items, capacity);
  return list;
}

inline bool contains(const jdxlist& list, Index item) {
  const auto held = items(list);
  return std::ranges::find(held, item) != held.end();
}

// The last item takes the place of the first that equals `item`. False if there is none.
inline bool remove_item(jdxlist& list, Index item) {
  const auto held = items(list);
  const auto found = std::ranges::find(held, item);
  if (found == held.end()) return false;
  *found = held.back();
  --list.count;
  return true;
}

}  // namespace tessolv
