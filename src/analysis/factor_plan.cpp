#include "analysis/factor_plan.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <utility>

#include "analysis/analysis.hpp"
#include "analysis/schedule.hpp"

namespace tessolv {
namespace {

// Work is counted in the multiply-adds that a large product does in the same time.
constexpr double work_per_supernode = 2000, work_per_update = 1000, work_per_entry = 16;

constexpr double least_task_work = 4e6;  // well above the cost of waking a thread
constexpr double least_team_work = 2e7;
constexpr double least_speedup = 1.25;
constexpr double jobs_wanted = 128;
constexpr double strip_height = 384;  // tall, since every strip reads the same rows of B again

// What it takes to finish each supernode, the updates that it receives included.
std::vector<double> estimate_work(const Supernodes& supernodes, const UpdateLists& updates) {
  std::vector<double> work(supernodes.count());
  std::vector<Index> later_rows(supernodes.count(), 0);  // of each source: those in the targets passed so far
  for (Index t = supernodes.count() - 1; t >= 0; --t) {
    const double width = supernodes.width(t);
    work[t] = work_per_supernode + supernodes.height(t) * width * (width + work_per_entry);
    for (Offset k = updates.xmod[t]; k < updates.xmod[t + 1]; ++k) {
      const Index source = updates.up[k], rows = updates.uplen[k];
      const double columns = rows - std::exchange(later_rows[source], rows);
      work[t] += work_per_update + rows * columns * (supernodes.width(source) + work_per_entry);
    }
  }
  return work;
}

class Planner {
 public:
  Planner(const Supernodes& supernodes, const UpdateLists& updates)
      : supernodes_(supernodes), work_(estimate_work(supernodes, updates)) {}

  FactorPlan plan() && {
    const double total = std::accumulate(work_.begin(), work_.end(), 0.0);
    TreeCut cut = cut_tree(supernodes_.sparent, work_, std::max(total / jobs_wanted, least_task_work));
    plan_.order = std::move(cut.order);
    plan_.stage_of.resize(supernodes_.count());
    earliest_start_.assign(supernodes_.count(), 0);

    plan_.subtree_jobs = cut.jobs();
    for (Index job = 0; job < cut.jobs(); ++job) add_run(cut.job_start[job], cut.job_start[job + 1] - 1);
    for (Index first = cut.job_start.back(); first < supernodes_.count();) first = add_top(first) + 1;

    plan_.worth_threads = total >= least_team_work && total >= least_speedup * critical_path_;
    return std::move(plan_);
  }

 private:
  bool heavy(Index s) const { return work_[s] >= 2 * least_task_work; }

  // Plans a heavy supernode, or a path of light ones that is worth a task. Returns the last position taken.
  Index add_top(Index first) {
    const std::span<const Index> order = plan_.order;
    if (heavy(order[first])) {
      add_strips(first);
      return first;
    }
    Index last = first;
    for (double work = work_[order[first]]; work < least_task_work && last + 1 < supernodes_.count();) {
      const Index next = order[last + 1];
      if (next != supernodes_.sparent[order[last]] || heavy(next)) break;
      work += work_[next];
      ++last;
    }
    add_run(first, last);
    return last;
  }

  void add_run(Index first, Index last) {
    const Index stage = add_stage(1);
    plan_.tasks.push_back({first, last, stage});
    double time = 0;
    for (Index position = first; position <= last; ++position) {
      const Index s = plan_.order[position];
      time = std::max(time, earliest_start_[s]) + work_[s];
      finish(s, stage, time);
    }
  }

  void add_strips(Index position) {
    const Index s = plan_.order[position], width = supernodes_.width(s), below = supernodes_.height(s) - width;
    Index stage = add_stage(1);
    plan_.tasks.push_back({position, position, stage, {0, width}});
    if (below > 0) {
      const double most = std::max(std::round(below / strip_height), 1.0);
      const auto strips = static_cast<Index>(std::min(work_[s] / least_task_work, most));
      const auto edge = [&](Offset k) { return static_cast<Index>(width + below * k / strips); };
      stage = add_stage(strips);
      for (Index k = 0; k < strips; ++k) plan_.tasks.push_back({position, position, stage, {edge(k), edge(k + 1)}});
    }
    // Its strips run side by side, and take most of their updates ahead of time.
    finish(s, stage, earliest_start_[s] + least_task_work);
  }

  Index add_stage(Index tasks) {
    plan_.stage_size.push_back(tasks);
    return static_cast<Index>(plan_.stage_size.size()) - 1;
  }

  void finish(Index s, Index stage, double time) {
    plan_.stage_of[s] = stage;
    critical_path_ = std::max(critical_path_, time);
    if (const Index parent = supernodes_.sparent[s]; parent != none)
      earliest_start_[parent] = std::max(earliest_start_[parent], time);
  }

  const Supernodes& supernodes_;
  std::vector<double> work_;
  std::vector<double> earliest_start_;  // of each supernode, given threads without number
  double critical_path_ = 0;
  FactorPlan plan_;
};

}  // namespace

FactorPlan plan_factorization(const Supernodes& supernodes, const UpdateLists& updates) {
  return Planner(supernodes, updates).plan();
}

}  // namespace tessolv
