/*
 * Builds the test matrices and judges solutions of them. Graphs from grid or random_graph become
 * triplets in stencil or random_matrix, and the Matrix constructor sorts and compresses these into
 * the caller's form. The checks go the other way: triplets expands the stored form to the whole
 * matrix counted from 0, and times and backward_error work from that list alone.
 */
#include "support/matrices.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <set>

namespace tessolv::test {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A value that is not finite makes the result infinite, and it stays so, because the maximum of
// infinity and any later finite magnitude is infinity. An empty span gives 0.
double largest(std::span<const Complex> values) {
  double most = 0;
  for (const Complex value : values) most = is_finite(value) ? std::max(most, std::abs(value)) : infinity;
  return most;
}

}  // namespace

Matrix::Matrix(int type, Index n, std::vector<Triplet> triplets) : type(type), n(n), ia(n + 1) {
  if (stores_triangle(MatrixType{type})) std::erase_if(triplets, [](const Triplet& t) { return t.column < t.row; });
  std::ranges::stable_sort(triplets, {}, [](const Triplet& t) { return std::pair(t.row, t.column); });
  Values values;
  for (const auto& [row, column, value] : triplets) {
    // A count above 0 means that ja.back() belongs to this row, so an equal column is a repeat.
    // Without that test, an entry in the same column of an earlier row would be merged, or back()
    // called on an empty vector.
    if (ia[row + 1] > 0 && ja.back() == column + 1) {
      values.back() += value;
      continue;
    }
    ++ia[row + 1];
    ja.push_back(column + 1);
    values.push_back(value);
  }
  // Until here ia[i + 1] holds the number of entries in row i. The running sum from 1 makes row
  // starts of them: counts 2, 0, 1 give 1, 3, 3, 4.
  ia[0] = 1;
  std::partial_sum(ia.begin(), ia.end(), ia.begin());
  a = to_doubles(values, complex());
}

// Takes the full square matrix for every type, since the constructor discards the lower part where
// only a triangle is stored.
Matrix Matrix::dense(int type, const std::vector<Values>& rows) {
  const auto n = static_cast<Index>(rows.size());
  std::vector<Triplet> triplets;
  for (Index i = 0; i < n; ++i)
    for (Index j = 0; j < n; ++j)
      if (rows[i][j] != 0.0 || (i == j && !is_unsymmetric(MatrixType{type}))) triplets.push_back({i, j, rows[i][j]});
  return {type, n, std::move(triplets)};
}

std::vector<Triplet> Matrix::triplets() const {
  const Values values = from_doubles(a, complex());
  std::vector<Triplet> all;
  for (Index i = 0; i < n; ++i)
    for (Index k = ia[i] - 1; k < ia[i + 1] - 1; ++k) {
      const Index j = ja[k] - 1;
      all.push_back({i, j, values[k]});
      if (i != j && stores_triangle(MatrixType{type}))
        all.push_back({j, i, is_hermitian(MatrixType{type}) ? std::conj(values[k]) : values[k]});
    }
  return all;
}

// The columns of x lie one after another, so its length must be a multiple of n. The transposed
// product swaps the indices without conjugating: an entry (0, 2) then adds value · x[0] to y[2].
Values Matrix::times(const Values& x, bool transposed) const {
  Values y(x.size());
  const std::vector<Triplet> all = triplets();
  for (std::size_t first = 0; first < x.size(); first += n)
    for (const auto& [i, j, value] : all) y[first + (transposed ? j : i)] += value * x[first + (transposed ? i : j)];
  return y;
}

double Matrix::backward_error(const Values& x, const Values& b, bool transposed) const {
  if (x.size() != b.size() || largest(x) == infinity) return infinity;
  Values row_sums(n), residual = times(x, transposed);
  // The transposed matrix has the column sums of A as its row sums.
  for (const auto& [i, j, value] : triplets()) row_sums[transposed ? j : i] += std::abs(value);
  std::ranges::transform(b, residual, residual.begin(), std::minus());
  double worst = 0;
  for (std::size_t first = 0; first < x.size(); first += n) {
    const auto norm = [&](const Values& block) { return largest(std::span(block).subspan(first, n)); };
    // Must come before the division, where infinity over infinity would give NaN, which std::max
    // would pass over.
    if (norm(residual) == infinity) return infinity;
    // A zero residual is skipped, so that a column with x and b both zero does not divide 0 by 0.
    if (norm(residual) > 0) worst = std::max(worst, norm(residual) / (largest(row_sums) * norm(x) + norm(b)));
  }
  return worst;
}

Graph grid(Index nx, Index ny, Index nz, Index unknowns) {
  Graph graph{nx * ny * nz * unknowns, {}};
  const auto couple = [&](Index p, Index q) {
    for (Index u = p * unknowns; u < (p + 1) * unknowns; ++u)
      for (Index v = std::max(q * unknowns, u + 1); v < (q + 1) * unknowns; ++v) graph.edges.emplace_back(u, v);
  };
  // Points are numbered along x first, then y, then z, and joined only to the next one on each
  // axis. The tests stop an edge from wrapping: with nx = 3, point 2 is not joined to 3, which
  // starts the next line.
  for (Index p = 0; p < nx * ny * nz; ++p) {
    couple(p, p);
    if (p % nx + 1 < nx) couple(p, p + 1);
    if (p / nx % ny + 1 < ny) couple(p, p + nx);
    if (p / nx / ny + 1 < nz) couple(p, p + nx * ny);
  }
  return graph;
}

Graph random_graph(Index n, double average_degree, unsigned seed) {
  std::mt19937 engine(seed);
  std::set<std::pair<Index, Index>> edges;
  // Loops and repeated pairs are drawn but not kept, so the graph can have fewer edges than draws.
  // For n = 10 and degree 4 there are 20 draws and at most 20 edges.
  for (Index draw = 0; draw < n * average_degree / 2; ++draw) {
    const auto u = static_cast<Index>(engine() % n), v = static_cast<Index>(engine() % n);
    if (u != v) edges.insert(std::minmax(u, v));
  }
  return {n, {edges.begin(), edges.end()}};
}

Matrix stencil(int type, const Graph& graph, Complex diagonal) {
  std::vector<Triplet> triplets;
  triplets.reserve(graph.n + 2 * graph.edges.size());
  for (Index i = 0; i < graph.n; ++i) triplets.push_back({i, i, diagonal});
  for (const auto& [u, v] : graph.edges) triplets.insert(triplets.end(), {{u, v, -1.0}, {v, u, -1.0}});
  return {type, graph.n, std::move(triplets)};
}

// Every edge takes two values and every unknown one, in that order. Each diagonal entry starts
// from 1 and adds the larger magnitude of every edge at its unknown, so it exceeds the sum of the
// others in its row and its column, whichever triangle is kept.
Matrix random_matrix(int type, const Graph& graph, unsigned seed) {
  const MatrixType kind{type};
  const Values values = random_values(2 * std::ssize(graph.edges) + graph.n, has_complex_values(kind), seed);
  auto next = values.begin();
  std::vector<Triplet> triplets;
  std::vector<double> weight(graph.n, 1.0);
  for (const auto& [u, v] : graph.edges) {
    const Complex upper = *next++, lower = *next++;
    triplets.insert(triplets.end(), {{std::min(u, v), std::max(u, v), upper}, {std::max(u, v), std::min(u, v), lower}});
    for (const Index end : {u, v}) weight[end] += std::max(std::abs(upper), std::abs(lower));
  }
  for (Index i = 0; i < graph.n; ++i) {
    const Complex draw = *next++;
    const double sign = is_indefinite(kind) && draw.real() < 0 ? -1 : 1;
    // A Hermitian matrix needs a real diagonal. For the real types the imaginary part drawn is
    // already 0.
    triplets.push_back({i, i, {sign * weight[i], is_hermitian(kind) ? 0 : draw.imag()}});
  }
  return {type, graph.n, std::move(triplets)};
}

Values random_values(Offset count, bool complex, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> uniform(-1, 1);
  Values values(count);
  // Real values take one draw each and complex ones two, so the same seed gives different real
  // parts in the two cases.
  for (Complex& value : values) value = {uniform(engine), complex ? uniform(engine) : 0};
  return values;
}

std::vector<double> to_doubles(const Values& values, bool complex) {
  const std::size_t width = complex ? 2 : 1;
  std::vector<double> doubles(values.size() * width);
  for (std::size_t k = 0; k < doubles.size(); ++k)
    doubles[k] = k % width == 0 ? values[k / width].real() : values[k / width].imag();
  return doubles;
}

Values from_doubles(const std::vector<double>& doubles, bool complex) {
  if (!complex) return {doubles.begin(), doubles.end()};
  Values values(doubles.size() / 2);
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = {doubles[2 * k], doubles[2 * k + 1]};
  return values;
}

double distance(const Values& x, const Values& y) {
  if (x.size() != y.size()) return infinity;
  Values difference(x.size());
  std::ranges::transform(x, y, difference.begin(), std::minus());
  return largest(difference);
}

}  // namespace tessolv::test
