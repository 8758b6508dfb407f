// How the sweeps are shared out. sweep_plan.hpp says what for; these are its terms.
//
//      level 1                  [ chain ]                 the top of the tree, in chains: runs of supernodes,
//                               /       \                 each the parent of the one before, of a few hundred
//      level 0           [ chain ]      [ chain ]         columns. None needs another of its own level, so the
//                        /   |   \           |            chains of a level run side by side
//      jobs          (job) (job) (job)     (job)          subtrees at the bottom, one thread each
//
// A link is one supernode of a chain. Its near rows fall among the chain's own columns, and the chain's thread does
// them with the triangles. Its far rows, below, are shared out after that, in two ways:
//
//        links s1  s2
//           +---+
//           |\  |                 the chain: triangles and near rows, in order, on one thread
//           |   +---+
//           |   |\  |
//           +---+---+  - - - - -  the far rows
//           |   |   |  strip 1    forward, a strip is a range of rows of the matrix, in all links of the chain
//           |   |   |  strip 2
//           +---+---+
//           slice 1 ...           backward, a slice is a range of columns of one link, with all its far rows
//
// A path goes up through the chains: a new chain continues the path of the highest chain below it. A path has one
// chain of each level at most, and so its chains never run at the same time.
//
// A job or a path that adds into a row outside itself adds into a slot of its own instead; the slots lie behind the n
// rows of the right-hand sides. Each (row, slot) is a debt of the chain that holds the row, and before the chain starts
// it adds its debts into their rows, in the order in which the slots were handed out.
//
// So no two tasks that may run at once write the same entry: slots keep the jobs and the paths apart, strips take
// disjoint rows and slices disjoint columns. What a row receives comes in an order that the plan fixes, and the plan
// follows from the pattern and the number of threads asked for alone. That is why a solve repeats to the bit, whichever
// thread takes which task, with no lock or atomic addition.
#include "solve/sweep_plan.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <numeric>
#include <span>

#include "analysis/schedule.hpp"

namespace tessolv {
namespace {

constexpr double supernode_overhead = 40;  // in entries of the factor that could be read in the same time
constexpr int jobs_per_thread = 4, strips_per_thread = 2, slices_per_thread = 3;
constexpr int most_threads = 256;
constexpr Index chain_width = 256;
constexpr Index tall = 256;              // with fewer rows below it, a chain gains nothing from ending
constexpr Offset least_share = 1 << 13;  // entries
constexpr Index column_group = 8;

Offset ceiling(Offset a, Offset b) { return (a + b - 1) / b; }

// Packs neighbouring subtrees into jobs of at most `limit`, so that the many small ones share their slots.
std::vector<std::vector<Index>> pack_jobs(const TreeCut& cut, std::span<const double> work, double limit) {
  std::vector<Index> in_tree_order(cut.jobs());
  std::iota(in_tree_order.begin(), in_tree_order.end(), 0);
  std::ranges::sort(in_tree_order, {}, [&](Index j) { return cut.job(j).back(); });

  std::vector<std::pair<double, std::vector<Index>>> packed;
  for (const Index j : in_tree_order) {
    double weight = 0;
    for (const Index s : cut.job(j)) weight += work[s];
    if (packed.empty() || packed.back().first + weight > limit) packed.emplace_back();
    auto& [total, supernodes] = packed.back();
    total += weight;
    supernodes.insert(supernodes.end(), cut.job(j).begin(), cut.job(j).end());
  }
  std::ranges::stable_sort(packed, [](const auto& a, const auto& b) { return a.first > b.first; });

  std::vector<std::vector<Index>> jobs;
  jobs.reserve(packed.size());
  for (auto& job : packed) jobs.push_back(std::move(job.second));
  return jobs;
}

// The top of the tree as chains, and as paths made of chains of different levels.
struct Top {
  struct Chain {
    std::vector<Index> supernodes;
    Index width = 0, level = 0, path = none;
  };
  std::vector<Chain> chains;
  std::vector<std::vector<Index>> paths;
  std::vector<Index> chain_of;  // by supernode

  Top(const Supernodes& tree, std::span<const Index> top) : chain_of(tree.count(), none) {
    std::vector<Index> children(tree.count()), highest_below(tree.count(), none);
    for (const Index s : top) {
      const Index below = highest_below[s];
      const Index c = chain_of[s] = children[s] == 1 && goes_on(tree, chains[below], s) ? below : start_chain(below);
      chains[c].supernodes.push_back(s);
      chains[c].width += tree.width(s);
      paths[chains[c].path].push_back(s);

      if (const Index parent = tree.sparent[s]; parent != none) {
        Index& highest = highest_below[parent];
        if (children[parent]++ == 0 || chains[c].level > chains[highest].level) highest = c;
      }
    }
  }

 private:
  static bool goes_on(const Supernodes& tree, const Chain& chain, Index s) {
    return chain.width + tree.width(s) <= chain_width || std::ssize(tree.rows_below(chain.supernodes.back())) < tall;
  }

  Index start_chain(Index below) {
    if (below == none) {
      chains.push_back({.path = static_cast<Index>(paths.size())});
      paths.emplace_back();
    } else {
      chains.push_back({.level = chains[below].level + 1, .path = chains[below].path});
    }
    return static_cast<Index>(chains.size()) - 1;
  }
};

// Hands out the slots, and notes with each chain those of its rows.
class Slots {
 public:
  Slots(const Supernodes& tree, const Top& top, SweepPlan& plan)
      : debts(top.chains.size()), tree_(tree), top_(top), plan_(plan), own_(tree.count()), slot_(plan.rows, none) {}

  // For supernodes that are swept one after the other: a job or a path.
  void assign(std::span<const Index> supernodes) {
    const Index first_slot = plan_.rows;
    for (const Index s : supernodes) own_[s] = true;
    for (const Index s : supernodes) {
      // The rows outside are those of the highest ancestors, so they come last.
      for (Offset k = tree_.xlindx[s + 1] - 1; !own_[tree_.snode[tree_.lindx[k]]]; --k) {
        const Index row = tree_.lindx[k];
        if (slot_[row] < first_slot) add_slot(row);
        plan_.targets[k] = slot_[row];
      }
    }
    for (const Index s : supernodes) own_[s] = false;
  }

  std::vector<std::vector<SweepPlan::Debt>> debts;  // by chain

 private:
  void add_slot(Index row) {
    if (plan_.rows == std::numeric_limits<Index>::max()) throw std::bad_alloc();
    slot_[row] = plan_.rows++;
    debts[top_.chain_of[tree_.snode[row]]].push_back({row, slot_[row]});
  }

  const Supernodes& tree_;
  const Top& top_;
  SweepPlan& plan_;
  std::vector<bool> own_;
  std::vector<Index> slot_;  // the latest of each row
};

Index far_rows(const Supernodes& tree, SweepPlan::Link link) {
  return tree.height(link.supernode) - tree.width(link.supernode) - link.near;
}

Offset far_entries(const Supernodes& tree, std::span<const SweepPlan::Link> links) {
  Offset entries = 0;
  for (const SweepPlan::Link link : links) entries += Offset{far_rows(tree, link)} * tree.width(link.supernode);
  return entries;
}

// The near rows are the chain's own columns, or all if the rest is too little to share.
std::vector<SweepPlan::Link> links_of(const Supernodes& tree, std::span<const Index> chain) {
  const Index end = tree.first(chain.back() + 1);
  std::vector<SweepPlan::Link> links;
  for (const Index s : chain) {
    const std::span<const Index> rows = tree.rows_below(s);
    links.push_back({s, static_cast<Index>(std::ranges::lower_bound(rows, end) - rows.begin())});
  }
  if (far_entries(tree, links) < 2 * least_share)
    for (SweepPlan::Link& link : links) link.near += far_rows(tree, link);
  return links;
}

void share_far_rows(const Supernodes& tree, int threads, SweepPlan::Level& level) {
  Offset entries = 0;
  for (const SweepPlan::Chain& chain : level.chains) entries += far_entries(tree, chain.links);
  const Offset strip_size = std::max(least_share, ceiling(entries, Offset{strips_per_thread} * threads));
  const Offset slice_size = std::max(least_share, ceiling(entries, Offset{slices_per_thread} * threads));

  for (Index c = 0; c < std::ssize(level.chains); ++c) {
    const std::vector<SweepPlan::Link>& links = level.chains[c].links;
    const std::span<const Index> rows = tree.rows_below(links.back().supernode);  // these include all far rows
    const Offset height = std::ssize(rows), strips = std::min(height, ceiling(far_entries(tree, links), strip_size));
    for (Offset k = 0; k < strips; ++k)
      level.strips.push_back({c, rows[k * height / strips], rows[(k + 1) * height / strips - 1] + 1});

    for (const SweepPlan::Link& link : links) {
      const Offset width = tree.width(link.supernode), slices = ceiling(far_entries(tree, {&link, 1}), slice_size);
      if (slices == 0) continue;
      const Offset step = ceiling(width, slices * column_group) * column_group;
      for (Offset j = 0; j < width; j += step)
        level.slices.push_back({link, static_cast<Index>(j), static_cast<Index>(std::min(step, width - j))});
    }
  }
  std::ranges::stable_sort(level.slices, std::greater{}, [&](const SweepPlan::Slice& slice) {
    return Offset{far_rows(tree, slice.link)} * slice.count;
  });
}

}  // namespace

SweepPlan::SweepPlan(const Supernodes& tree, int threads)
    : threads(threads), targets(tree.lindx), rows(tree.xsuper.back()) {
  const int shares = std::min(threads, most_threads);
  std::vector<double> work(tree.count());
  for (Index s = 0; s < tree.count(); ++s) work[s] = 1.0 * tree.height(s) * tree.width(s) + supernode_overhead;
  const double limit = std::accumulate(work.begin(), work.end(), 0.0) / (jobs_per_thread * shares);
  const TreeCut cut = cut_tree(tree.sparent, work, limit);
  jobs = pack_jobs(cut, work, limit);
  top.assign(cut.top().begin(), cut.top().end());

  const Top chained(tree, top);
  Slots slots(tree, chained, *this);
  for (const std::vector<Index>& job : jobs) slots.assign(job);
  for (const std::vector<Index>& path : chained.paths) slots.assign(path);

  for (std::size_t c = 0; c < chained.chains.size(); ++c) {
    const Top::Chain& chain = chained.chains[c];
    if (chain.level == std::ssize(levels)) levels.emplace_back();
    levels[chain.level].chains.push_back({links_of(tree, chain.supernodes), std::move(slots.debts[c])});
  }
  for (Level& level : levels) share_far_rows(tree, shares, level);
}

}  // namespace tessolv
