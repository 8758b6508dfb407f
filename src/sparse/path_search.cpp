#include "sparse/path_search.hpp"

#include <algorithm>
#include <utility>

namespace tessolv {

PathSearch::PathSearch(CsrView<double> weights, Assignment& assignment, Rules rules)
    : weights_(weights),
      rules_(rules),
      match_(assignment.match),
      u_(assignment.u),
      v_(assignment.v),
      column_of_(weights.rows, none),
      first_free_(weights.rows),
      queue_(new_prioq(weights.columns)),
      heap_(*queue_),
      predecessor_(weights.columns),
      is_settled_(weights.columns) {
  for (Index j = 0; j < weights.columns; ++j) {
    if (!is_free(j)) column_of_[match_[j]] = j;
  }
  for (Index i = 0; i < weights.rows; ++i) first_free_[i] = weights.begin(i);
}

std::vector<Index> PathSearch::unmatched_rows() const {
  std::vector<Index> rows;
  for (Index i = 0; i < weights_.rows; ++i) {
    if (column_of_[i] == none) rows.push_back(i);
  }
  return rows;
}

Index PathSearch::search(Index root) {
  heap_.clear();
  settled_.clear();
  distance_ = 0;
  nearest_free_ = limit_ = std::numeric_limits<double>::max();
  last_tight_ = none;

  Index found = scan(root);
  for (std::size_t scanned = 0; found == none;) {
    if (scanned < settled_.size()) {
      found = scan(match_[settled_[scanned++].column]);
    } else if (reach_next_distance()) {
      found = settle_nearest();
    } else {
      break;
    }
  }
  update_duals(root);
  return found;
}

void PathSearch::flip_path_to(Index column) {
  if (!is_free(column)) column_of_[match_[column]] = none;
  while (column != none) {  // the root had no column
    const Index row = match_[column] = predecessor_[column];
    column = std::exchange(column_of_[row], column);
  }
}

bool PathSearch::match_rows(Offset entries) {
  for (entries_read_ = 0; next_root_ < weights_.rows && entries_read_ < entries; ++next_root_) {
    if (column_of_[next_root_] != none) continue;
    if (const Index column = search(next_root_); column != none) flip_path_to(column);
  }
  return next_root_ == weights_.rows;
}

bool PathSearch::is_tight(double cost) const {
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  return rules_.relative_tolerance ? cost <= epsilon * distance_ : distance_ + cost <= epsilon;
}

// The row's first free column, if it costs nothing. Columns never become free again, so a dense row that search after
// search passes through is read once in all.
Index PathSearch::tight_free_column(Index row) {
  Index& k = first_free_[row];
  while (k < weights_.end(row) && !is_free(weights_.column(k))) ++k;
  return k < weights_.end(row) && is_tight(reduced_cost(row, k)) ? weights_.column(k) : none;
}

// Follows the entries of a row that lies at the current distance. Returns a free column at that distance, or none.
Index PathSearch::scan(Index row) {
  if (const Index j = tight_free_column(row); j != none) {
    predecessor_[j] = row;
    return j;
  }
  entries_read_ += weights_.length(row);
  limit_ = std::min(limit_, distance_ + (u_[row] - rules_.least_dual));

  for (Index k = weights_.begin(row), end = weights_.end(row); k < end; ++k) {
    const Index j = weights_.column(k);
    const double cost = reduced_cost(row, k), distance = distance_ + cost;
    if (!(distance <= nearest_free_) || is_settled_[j]) continue;
    if (is_free(j)) nearest_free_ = distance;
    if (is_tight(cost)) {
      predecessor_[j] = row;
      if (is_free(j)) return j;
      settle(last_tight_ = j);
    } else if (heap_.offer(j, -distance)) {
      predecessor_[j] = row;
    }
  }
  return none;
}

// Moves out to the nearest column that is not settled. False if there is none within the limit.
bool PathSearch::reach_next_distance() {
  while (!heap_.empty() && is_settled_[heap_.top()]) heap_.pop();
  if (heap_.empty()) return false;
  const double nearest = -heap_.top_priority();
  distance_ = std::max(distance_, std::min(nearest, limit_));
  return nearest <= limit_;
}

// Settles all columns at the current distance, unless one of them is free, which it returns.
Index PathSearch::settle_nearest() {
  while (!heap_.empty() && -heap_.top_priority() <= distance_) {
    const Index j = heap_.pop();
    if (is_free(j)) return j;
    if (!is_settled_[j]) settle(j);
  }
  return none;
}

void PathSearch::settle(Index column) {
  is_settled_[column] = true;
  settled_.push_back({column, distance_});
}

// Each row and column moves by how far the search went beyond it.
void PathSearch::update_duals(Index root) {
  u_[root] -= distance_;
  for (const auto [column, reached_at] : settled_) {
    u_[match_[column]] -= distance_ - reached_at;
    v_[column] += distance_ - reached_at;
    is_settled_[column] = false;
  }
}

}  // namespace tessolv
