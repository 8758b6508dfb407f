#include "sparse/assignment.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "sparse/auction.hpp"
#include "sparse/structure.hpp"

namespace tessolv {
namespace {

constexpr double lowest = std::numeric_limits<double>::lowest();

// A graph without rows, and with room for them.
WeightGraph csr_new(Index rows, Index columns, Index entries) {
  WeightGraph graph;
  graph.columns = columns;
  graph.ia.reserve(static_cast<std::size_t>(rows) + 1);
  graph.ja.reserve(entries);
  graph.val.reserve(entries);
  return graph;
}

Assignment empty_assignment(PatternView graph) {
  return {std::vector<Index>(graph.columns, none), std::vector<double>(graph.rows, lowest),
          std::vector<double>(graph.columns, 0.0)};
}

// Gives each row its largest weight as its dual, and the column of the last such entry if that is free.
// Returns the rows left over.
std::vector<Index> match_largest_entries(CsrView<double> w, Assignment& x) {
  std::vector<Index> left_over;
  for (Index i = 0; i < w.rows; ++i) {
    Index best = none;
    for (Index k = w.begin(i); k < w.end(i); ++k) {
      if (w.a[k] >= x.u[i]) x.u[i] = w.a[best = k];
    }
    if (best != none && x.match[w.column(best)] == none) {
      x.match[w.column(best)] = i;
    } else {
      left_over.push_back(i);
    }
  }
  return left_over;
}

// Matches rows on a largest entry whose column is free, or whose owner can move to a free one of its own largest.
// True if that served them all.
bool match_by_one_move(CsrView<double> w, std::span<const Index> rows, Assignment& x) {
  // What a row has passed over once is of no use to it later, so a dense owner is read once in all.
  std::vector<Index> passed(w.rows, 0);
  const auto move_owner = [&](Index owner) {
    for (Index k = w.begin(owner) + passed[owner]; k < w.end(owner); ++k, ++passed[owner]) {
      if (w.a[k] != x.u[owner] || x.match[w.column(k)] != none) continue;
      x.match[w.column(k)] = owner;
      return true;
    }
    return false;
  };
  const auto match_row = [&](Index i) {
    for (Index k = w.begin(i); k < w.end(i); ++k) {
      Index& owner = x.match[w.column(k)];
      if (w.a[k] != x.u[i] || (owner != none && !move_owner(owner))) continue;
      owner = i;
      return true;
    }
    return false;
  };
  bool all = true;
  for (const Index i : rows) all &= match_row(i);
  return all;
}

// Gives each row the least dual that the columns' allow, and the first free column that then costs nothing.
void match_tight_entries(CsrView<double> w, Assignment& x) {
  for (Index i = 0; i < w.rows; ++i) {
    const auto gain = [&](Index k) { return w.a[k] - x.v[w.column(k)]; };
    Index best = w.end(i);
    for (Index k = w.begin(i); k < w.end(i); ++k) {
      if (gain(k) > x.u[i]) x.u[i] = gain(best = k);
    }
    for (Index k = best; k < w.end(i); ++k) {
      if (x.match[w.column(k)] == none && x.u[i] - gain(k) < std::numeric_limits<double>::epsilon()) {
        x.match[w.column(k)] = i;
        break;
      }
    }
  }
}

// Makes the largest weight of each column 0, and returns what it was; 0 for an empty column.
std::vector<double> subtract_column_maxima(WeightGraph& graph) {
  std::vector<double> maxima(graph.columns, lowest);
  for (std::size_t k = 0; k < graph.ja.size(); ++k) maxima[graph.ja[k]] = std::max(maxima[graph.ja[k]], graph.val[k]);
  for (std::size_t k = 0; k < graph.ja.size(); ++k) graph.val[k] -= maxima[graph.ja[k]];
  std::ranges::replace(maxima, lowest, 0.0);
  return maxima;
}

ScaledMatching scaling_from_duals(Assignment x) {
  for (double& u : x.u) u = u == lowest ? 0.0 : -u;
  for (double& v : x.v) v = -v;
  return {std::move(x.match), std::move(x.u), std::move(x.v)};
}

}  // namespace

std::vector<double> convert2abs_(std::span<const Complex> values) {
  std::vector<double> moduli(values.size());
  std::ranges::transform(values, moduli.begin(), [](Complex value) { return std::abs(value); });
  return moduli;
}

bool all_finite(CsrView<double> a) { return std::all_of(a.a, a.a + a.entries(), is_finite<double>); }

WeightGraph log_weights(CsrView<double> a, bool upper) {
  WeightGraph graph = csr_new(a.rows, a.columns, a.entries());
  for (Index i = 0; i < a.rows; ++i) {
    for (Index k = a.begin(i); k < a.end(i); ++k) {
      if (a.a[k] == 0) continue;
      graph.ja.push_back(a.column(k));
      graph.val.push_back(std::log(std::abs(a.a[k])));
    }
    graph.ia.push_back(static_cast<Index>(graph.ja.size()));
  }
  if (!upper) return graph;

  Rearranged full = full_structure(graph.view(), Sources::keep);
  std::vector<double> weights(full.entries());
  full.gather(graph.val.data(), weights.data());
  return {std::move(full), a.columns, std::move(weights)};
}

Assignment kuhn_munkres(CsrView<double> weights, double bound) {
  Assignment x = empty_assignment(weights);
  const std::vector<Index> left_over = match_largest_entries(weights, x);
  if (left_over.empty() || match_by_one_move(weights, left_over, x)) return x;

  // Where paths are long, as in a stencil with a weak diagonal, search after search floods the graph. An auction then
  // takes turns with them, and whichever ends first has the answer. A turn is counted in entries read:
  //   share           a turn of the searches: the graph read readings_per_share times over, but at least least_share
  //                   entries, so that a small graph gets many readings' worth of searching before an auction is made.
  //   auction_shares  the auction's turn, in shares. It reads entries faster than the searches, and so gets more.
  constexpr Offset least_share = 100'000, readings_per_share = 2, auction_shares = 4;
  const Offset share = std::max(least_share, readings_per_share * weights.entries());
  PathSearch paths(weights, x, {.relative_tolerance = true, .least_dual = -bound});
  if (paths.match_rows(share)) return x;
  Auction auction(weights);
  do {
    if (std::optional<Assignment> best = auction.advance(auction_shares * share)) return std::move(*best);
  } while (!paths.match_rows(share));
  return x;
}

void expand_matching(std::span<Index> match) {
  std::vector<bool> has_column(match.size());
  for (const Index row : match) {
    if (row != none) has_column[row] = true;
  }
  for (Index head = 0; head < std::ssize(match); ++head) {
    if (has_column[head]) continue;
    Index tail = head;
    while (match[tail] != none) tail = match[tail];
    match[tail] = head;
  }
}

MaximumMatching maximum_matching(CsrView<double> weights, std::span<const double> column_duals) {
  MaximumMatching x{empty_assignment(weights)};
  std::ranges::copy(column_duals, x.v.begin());
  match_tight_entries(weights, x);

  PathSearch paths(weights, x, {});
  for (const Index row : paths.unmatched_rows()) {
    Index column = paths.search(row);
    if (column == none) column = paths.last_tight_column();
    if (column != none) paths.flip_path_to(column);
  }
  x.stranded = paths.unmatched_rows();
  if (weights.rows == weights.columns) expand_matching(x.match);
  return x;
}

void ScaledMatching::take_unit_size(int unit_exponent) {
  const double shift = unit_exponent * std::numbers::ln2;
  for (double& factor : column) factor -= shift;
}

bool ScaledMatching::drop_extreme_scaling(double largest_log_factor) {
  const auto moderate = [=](double log_factor) { return std::abs(log_factor) < largest_log_factor; };
  if (std::ranges::all_of(row, moderate) && std::ranges::all_of(column, moderate)) return false;
  std::ranges::fill(row, 0.0);
  std::ranges::fill(column, 0.0);
  return true;
}

std::optional<ScaledMatching> mps_tessolv(CsrView<double> a, bool upper) {
  if (!all_finite(a)) return std::nullopt;
  WeightGraph graph = log_weights(a, upper);
  const std::vector<double> column_maxima = subtract_column_maxima(graph);

  // A dual is an alternating sum along a path of at most n rows, unless the matrix is singular.
  const double least_weight = graph.val.empty() ? 0.0 : std::ranges::min(graph.val);
  Assignment x = kuhn_munkres(graph.view(), -(a.rows + 1.0) * least_weight);

  if (std::ranges::count(x.match, none) > 0) {
    const std::vector<Index> partial = x.match;
    expand_matching(x.match);
    for (Index i = 0; i < a.rows; ++i) {
      if (partial[i] == none && x.match[i] == i) x.u[i] = x.v[i] = 0;
    }
  }
  std::ranges::transform(x.v, column_maxima, x.v.begin(), std::plus{});
  return scaling_from_duals(std::move(x));
}

ScaledMatching maximum_product_matching(CsrView<double> a, bool upper, std::span<const double> column_duals) {
  MaximumMatching x = maximum_matching(log_weights(a, upper).view(), column_duals);
  std::vector<Index> stranded = std::move(x.stranded);
  ScaledMatching result = scaling_from_duals(std::move(x));
  result.stranded = std::move(stranded);
  return result;
}

}  // namespace tessolv
