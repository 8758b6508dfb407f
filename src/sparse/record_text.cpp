/*
 * Renders the small C records, and the defects of a permutation, as strings and leaves the
 * printing to the caller. `formatted` wraps snprintf, and `joined` applies it to each value of a
 * span. The to_text functions build on these two, except the one for bits, which appends its
 * digits directly.
 */
#include "sparse/record_text.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include "sparse/bitvec.hpp"
#include "sparse/cycles.hpp"
#include "sparse/index_list.hpp"
#include "sparse/permutation.hpp"

namespace tessolv {
namespace {

// The first call only measures, the second writes. It may use size() + 1 because its terminating
// zero lands on the string's own. The values pass through C variable arguments, so they must match
// the format, and strings go in as c_str().
template <class... Values>
std::string formatted(const char* format, Values... values) {
  std::string text(std::snprintf(nullptr, 0, format, values...), '\0');
  std::snprintf(text.data(), text.size() + 1, format, values...);
  return text;
}

template <class T>
std::string joined(std::span<T> values, const char* format, const char* separator) {
  std::string text;
  for (const T& value : values) text.append(text.empty() ? "" : separator).append(formatted(format, value));
  return text;
}

}  // namespace

std::string to_text(const ::perm& record) {
  constexpr std::size_t shown_at_each_end = 20;
  const auto list = [](std::span<Index> part) { return joined(part, "%d ", ""); };
  const auto p = elements(record);
  // Up to 40 elements appear in full; of 41, only the middle one is left out.
  if (p.size() <= 2 * shown_at_each_end) return formatted("[%s]\n", list(p).c_str());
  return formatted("[%s ... %s]\n", list(p.first(shown_at_each_end)).c_str(), list(p.last(shown_at_each_end)).c_str());
}

std::string to_text(const bitvec& bits) {
  std::string text = "[";
  for (unsigned i = 0; i < bits.size; ++i) text += is_set(bits, i) ? '1' : '0';
  return text + "]\n";
}

std::string to_text(const prioq& queue) {
  // An empty queue with room for 8 shows one place. The bound by elems_prealloc keeps a queue
  // without any room from reading oind[0].
  const unsigned places = std::min(std::max(queue.size, 1u), queue.elems_prealloc);  // the top shows even when vacant
  return formatted("values:  (%s)\ninvperm: (%s)\norg.ind: (%s)\n\n",
                   joined(std::span(queue.prio, queue.elems_prealloc), "%.1f", ", ").c_str(),
                   joined(elements(*queue.invperm), "%2d", ", ").c_str(),
                   joined(std::span(queue.oind, places), "%2d", ", ").c_str());
}

std::string to_text(const permcycle& cycles) {
  std::string text;
  for (unsigned c = 0; c < cycles.ncycles; ++c) text += formatted("(%s) ", joined(cycle(cycles, c), "%d", " ").c_str());
  return text + '\n';
}

std::string to_text(const jdxlist& list) { return formatted("[> %s >]\n", joined(items(list), "%d", ", ").c_str()); }

std::string cycle_histogram(const permcycle& cycles, Index most_lengths) {
  std::map<Index, Index> count_of_length;
  // `start` holds one more element than there are cycles, so the last cycle has an end too.
  // Lengths 3, 1, 1 give "(len 1: 2) (len 3: 1) ", as the map iterates in ascending order.
  for (unsigned c = 0; c < cycles.ncycles; ++c) ++count_of_length[cycles.start[c + 1] - cycles.start[c]];
  std::string text = "Cycle lengths:  ";
  for (const auto& [length, count] : count_of_length) {
    // Tested before anything is added, so a limit of 0 leaves just the heading.
    if (most_lengths-- == 0) break;
    text += formatted("(len %d: %d) ", length, count);
  }
  return text;
}

std::vector<std::string> permutation_complaints(std::span<const Index> p) {
  const PermutationDefects defects = permutation_defects(p);
  std::vector<std::string> complaints;
  // The position of the first defect may be used as an index only behind this test; without a
  // defect it stays `none`.
  if (defects.out_of_range > 0) {
    complaints.push_back(formatted("Permutation contains %d out-of-range elements (first:  %d -> %d)",
                                   defects.out_of_range, defects.first_out_of_range, p[defects.first_out_of_range]));
  }
  if (defects.repeats > 0) {
    complaints.push_back(formatted("Permutation contains %d multiple element pairs (first: %d -> %d)", defects.repeats,
                                   defects.first_repeat, p[defects.first_repeat]));
  }
  if (defects.any()) complaints.emplace_back("Permutation is inconsistent!");
  return complaints;
}

}  // namespace tessolv
