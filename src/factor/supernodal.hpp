// The left-looking supernodal factorization, for any pivoting rule and any team.
//
// Every strip takes its sources in ascending order, whichever threads work on it, so the bits of the factor depend on
// the matrix and its analysis alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "analysis/analysis.hpp"
#include "base/team.hpp"
#include "factor/factor.hpp"
#include "factor/task_queue.hpp"
#include "factor/update.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

template <class Rule>
class Supernodal {
  using T = typename Rule::Scalar;

 public:
  Supernodal(const Rule& rule, const Analysis& analysis, const InputMatrix& matrix, Factor& factor)
      : rule_(rule),
        analysis_(analysis),
        supernodes_(analysis.supernodes),
        updates_(analysis.updates),
        plan_(analysis.factor_plan),
        a_(matrix.as<WideOf<T>>().a),
        factor_(factor),
        values_(std::get<FactorValues<T>>(factor.values)),
        placement_(std::ldexp(1.0, factor.placement)),
        queue_(plan_),
        cursors_(plan_.tasks.size()) {}

  // False if some diagonal block failed.
  bool run(int threads) {
    factor_.counts = {};
    run_team(plan_.worth_threads ? threads : 1, [&](int, int) {
      try {
        work();
      } catch (...) {
        queue_.abandon();  // or the others would wait for this thread's task
        throw;
      }
    });
    return !queue_.abandoned();
  }

 private:
  struct Scratch {
    Updater<Rule> updater;
    std::vector<Panel<T>> sources;
    PivotCounts counts;
  };

  // How far a task has come.
  struct Cursor {
    Index supernodes_done = 0;
    Offset next_source = none;  // in the update lists; none before the assembly
  };

  void work() {
    Scratch scratch{{rule_, analysis_.n}};
    for (Index task = queue_.take(); task != none; task = queue_.take()) advance(task, scratch);
    const std::lock_guard lock(counts_mutex_);
    factor_.counts += scratch.counts;
  }

  // Works on a task until it is finished or has to wait.
  void advance(Index number, Scratch& scratch) {
    const FactorTask& task = plan_.tasks[number];
    for (Cursor cursor = cursors_[number]; task.first + cursor.supernodes_done <= task.last;) {
      const Index s = plan_.order[task.first + cursor.supernodes_done];
      const Index awaited = eliminate(s, task, cursor.next_source, scratch);
      if (queue_.abandoned()) return;
      if (awaited != none) {
        cursors_[number] = cursor;
        return queue_.set_aside(number, awaited);
      }
      cursor = {cursor.supernodes_done + 1};
    }
    queue_.finish(number);
  }

  // Finishes the task's strip of supernode s, or returns the stage that must be finished before it can go on.
  Index eliminate(Index s, const FactorTask& task, Offset& next_source, Scratch& scratch) {
    const Panel<T> target = panel(s);
    const Strip strip = task.whole() ? target.whole() : task.strip;
    if (next_source == none) {
      assemble(target, strip);
      next_source = updates_.xmod[s];
    }
    if (next_source < updates_.xmod[s + 1]) scratch.updater.aim_at(target, strip);
    while (next_source < updates_.xmod[s + 1]) {
      const Offset last = last_with_same_rows(next_source, s);
      if (const Index awaited = unfinished_stage(updates_.up[last], task); awaited != none) return awaited;
      scratch.sources.clear();
      while (next_source <= last) scratch.sources.push_back(panel(updates_.up[next_source++]));
      scratch.updater.apply(scratch.sources, updates_.uplen[last]);
    }
    if (strip.begin > 0) {
      if (const Index diagonal_block = task.stage - 1; !queue_.finished(diagonal_block)) return diagonal_block;
    } else if (!rule_.factor_diagonal(target, scratch.counts)) {
      queue_.abandon();
      return none;
    }
    if (strip.end > target.width()) rule_.solve_below(target, target.below(strip));
    return none;
  }

  // A parent has all the rows of its child from there on, so equal lengths mean equal rows; and when it is finished, so
  // is the child. Sources with all of the target's rows need no scatter, so nothing is gained by waiting for the next.
  Offset last_with_same_rows(Offset k, Index target) const {
    const Index length = updates_.uplen[k];
    if (length == supernodes_.height(target)) return k;
    while (k + 1 < updates_.xmod[target + 1] && updates_.uplen[k + 1] == length &&
           updates_.up[k + 1] == supernodes_.sparent[updates_.up[k]])
      ++k;
    return k;
  }

  Index unfinished_stage(Index source, const FactorTask& task) const {
    if (task.stage < plan_.subtree_jobs) return none;
    const Index stage = plan_.stage_of[source];
    return stage == task.stage || queue_.finished(stage) ? none : stage;
  }

  // Fills a strip with the entries of the matrix. On a first factorization this is what maps its pages.
  void assemble(const Panel<T>& target, Strip strip) const {
    const Index* const rows = target.rows;
    place(analysis_.lmap, rows[0], target.l(strip), strip.begin,
          [&](Index i, Index j) { return std::pair(rows[strip.begin + i], j); });
    if constexpr (!Rule::symmetric) {
      const Strip right = target.below(strip);
      place(analysis_.umap, rows[0], target.u(right), right.begin - target.width(),
            [&](Index i, Index j) { return std::pair(j, rows[right.begin + i]); });
    }
  }

  // `block` starts at the map's place `first_place`, and position(i, j) is the row and column in the matrix of its
  // entry i in the map's column j. Entries are scaled and placed in double, so that either can bring them into a
  // float's range.
  template <class Position>
  void place(const EntryMap& map, Index first_column, DenseView<T> block, Index first_place,
             const Position& position) const {
    for (Index c = 0, j = first_column; c < block.columns; ++c, ++j) {
      std::ranges::fill(block.column(c), T{});
      for (Index k = map.start[j]; k < map.start[j + 1]; ++k) {
        const bool mirrored = map.place[k] < 0;
        const Index i = (mirrored ? ~map.place[k] : map.place[k]) - first_place;
        if (i < 0 || i >= block.rows) continue;
        WideOf<T> value = mirrored ? conj_if<Rule::hermitian>(a_[map.luperm[k]]) : a_[map.luperm[k]];
        if (analysis_.scaled()) {
          const auto [row, column] = position(i, j);
          value = value * analysis_.column_scale[column] * analysis_.row_scale[row];
        }
        value *= placement_;
        block(i, c) = static_cast<T>(value);
      }
    }
  }

  Panel<T> panel(Index s) const {
    const auto slice = [&](std::vector<Index>& all) { return all.empty() ? nullptr : &all[supernodes_.first(s)]; };
    return {supernodes_.rows(s).data(), values_.panel(supernodes_, s),
            Rule::symmetric ? nullptr : values_.upper(supernodes_, s).data, slice(factor_.pivot),
            Rule::symmetric ? nullptr : slice(factor_.colpivot)};
  }

  const Rule rule_;
  const Analysis& analysis_;
  const Supernodes& supernodes_;
  const UpdateLists& updates_;
  const FactorPlan& plan_;
  const WideOf<T>* a_;
  Factor& factor_;
  FactorValues<T>& values_;
  const double placement_;  // 2^s, by which the factor takes the values to keep them in range
  TaskQueue queue_;
  std::vector<Cursor> cursors_;  // by task; the queue's lock hands each from thread to thread
  std::mutex counts_mutex_;
};

}  // namespace tessolv
