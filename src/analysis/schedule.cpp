/*
 * Cuts a supernodal tree into jobs of bounded weight and lists the supernodes job by job, with the
 * top at the end. One pass up the tree sums subtree weights, one pass down assigns jobs, and a
 * counting sort by job rank then builds the order. Both passes rely on parents being numbered
 * after their children.
 */
#include "analysis/schedule.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tessolv {
namespace {

// Fills job_of, with the jobs numbered as they are met from the roots down, and returns their weights.
std::vector<double> find_jobs(std::span<const Index> parent, std::span<const double> work, double limit,
                              std::vector<Index>& job_of) {
  const auto count = static_cast<Index>(parent.size());
  std::vector<double> subtree(work.begin(), work.end()), weights;
  for (Index s = 0; s < count; ++s)
    if (parent[s] != none) subtree[parent[s]] += subtree[s];

  job_of.assign(count, none);
  std::vector<Index> latest_job(count + 1, none);  // under each supernode of the top, and last among the roots
  for (Index s = count - 1; s >= 0; --s) {
    if (subtree[s] > limit) continue;
    if (parent[s] != none && job_of[parent[s]] != none) {
      job_of[s] = job_of[parent[s]];
      continue;
    }
    // Only a sibling's job can be shared, with all roots using the extra slot. At limit 10,
    // siblings met with weights 6, 3 and 4 fill one job to 9, and the third opens another.
    Index& job = latest_job[parent[s] == none ? count : parent[s]];
    if (job == none || weights[job] + subtree[s] > limit) {
      job = static_cast<Index>(weights.size());
      weights.push_back(0);
    }
    weights[job] += subtree[s];
    job_of[s] = job;
  }
  return weights;
}

}  // namespace

TreeCut cut_tree(std::span<const Index> parent, std::span<const double> work, double limit) {
  TreeCut cut;
  const std::vector<double> weights = find_jobs(parent, work, limit, cut.job_of);
  const auto jobs = static_cast<Index>(weights.size());

  std::vector<Index> heaviest_first(jobs), rank(jobs);
  std::iota(heaviest_first.begin(), heaviest_first.end(), 0);
  // Equal weights fall back to the job number, so the ranking is fully determined.
  std::ranges::sort(heaviest_first, {}, [&](Index job) { return std::pair(-weights[job], job); });
  for (Index j = 0; j < jobs; ++j) rank[heaviest_first[j]] = j;

  cut.job_start.assign(jobs + 1, 0);
  for (Index& job : cut.job_of) {
    if (job == none) continue;
    job = rank[job];
    ++cut.job_start[job + 1];
  }
  std::partial_sum(cut.job_start.begin(), cut.job_start.end(), cut.job_start.begin());

  std::vector<Index> next = cut.job_start;
  cut.order.resize(parent.size());
  // The top's supernodes go in from job_start[jobs], the number of supernodes held by jobs.
  // Walking s upward keeps each group ascending.
  for (Index s = 0; s < std::ssize(parent); ++s) cut.order[next[cut.job_of[s] == none ? jobs : cut.job_of[s]]++] = s;
  return cut;
}

}  // namespace tessolv
