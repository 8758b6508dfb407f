#include "sparse/auction.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "sparse/heap.hpp"
#include "sparse/structure.hpp"

namespace tessolv {
namespace {

constexpr double lowest = std::numeric_limits<double>::lowest();
constexpr double rounding = 2e-13;    // by which a dual may miss its inequality
constexpr double refinement = 5;      // of the increment, from round to round
constexpr double largest_raise = 10;  // a row with one entry would pay any price
constexpr int most_visits = 16;       // to one column, in the search for the duals

}  // namespace

std::optional<Assignment> Auction::advance(Offset entries) {
  for (credit_ += entries; credit_ > 0 && increment_ > rounding;) {
    if (!bidders_.empty()) {
      bid(bidders_.front());
      bidders_.pop_front();
    } else if (std::optional<Assignment> best = with_least_duals()) {
      return best;
    } else {
      increment_ /= refinement;
      open_round();
    }
  }
  return std::nullopt;
}

// Only the prices carry over.
void Auction::open_round() {
  owner_.assign(weights_.columns, none);
  for (Index row = 0; row < weights_.rows; ++row) {
    if (weights_.length(row) > 0) bidders_.push_back(row);
  }
}

// The row takes its best bargain, and raises the price until that is a little worse than its second best.
void Auction::bid(Index row) {
  double best = lowest, second = lowest;
  Index column = none;
  for (Index k = weights_.begin(row), end = weights_.end(row); k < end; ++k) {
    const double gain = weights_.a[k] - price_[weights_.column(k)];
    second = std::max(second, std::min(best, gain));
    if (gain > best) best = gain, column = weights_.column(k);
  }
  credit_ -= weights_.length(row);
  price_[column] += std::min(best - second, largest_raise) + increment_;
  if (const Index outbid = std::exchange(owner_[column], row); outbid != none) bidders_.push_back(outbid);
}

// The least v ≥ 0 with v(j) ≥ w(i, j) − u(i), where u(i) makes the matched entry of row i tight. These are longest
// paths; the matching is best just if they exist and are 0 at the free columns. The prices nearly are such duals, so
// Dijkstra's method on v − price seldom returns to a column. If it keeps doing so, another round is needed.
std::optional<Assignment> Auction::with_least_duals() {
  Assignment x{owner_, std::vector<double>(weights_.rows, lowest), std::vector<double>(weights_.columns, 0.0)};
  std::vector<double> start(price_.size());
  std::ranges::transform(price_, start.begin(), std::negate{});
  const Owned<prioq> queue = new_prioq(start);
  std::vector<char> visits(price_.size(), 0);

  for (Heap heap(*queue); !heap.empty();) {
    const Index column = heap.pop(), row = owner_[column];
    if (++visits[column] > most_visits || (row == none && x.v[column] > 0)) return std::nullopt;
    if (row == none) continue;
    credit_ -= weights_.length(row);
    x.u[row] = weights_.a[find_entry(weights_, row, column)] - x.v[column];
    for (Index k = weights_.begin(row), end = weights_.end(row); k < end; ++k) {
      const Index j = weights_.column(k);
      if (const double least = weights_.a[k] - x.u[row]; least > x.v[j] + rounding) {
        x.v[j] = least;
        heap.offer(j, least - price_[j]);
      }
    }
  }
  return x;
}

}  // namespace tessolv
