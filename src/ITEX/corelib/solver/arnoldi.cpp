/*
 * Builds an orthonormal basis step by step and keeps the small least-squares problem triangular,
 * so that its residual is known after each step without forming the solution. After reserve, a
 * cycle begins with one of the two start methods; then the caller fills next(), orthogonalises it
 * and appends the column. _update_solution solves the triangle and adds the combination of basis
 * vectors to u.
 */
#include "ITEX/corelib/solver/arnoldi.hpp"

#include "ITEX/corelib/matrix/dm.hpp"

namespace tessolv::itex {

Arnoldi::Rotation Arnoldi::Rotation::zeroing(std::span<const double> column, Index row) {
  const double a = column[row], h = column[row + 1];
  // For 3 above 4 the length is 5, c is 0.6 and s is 0.8, and apply turns the pair into 5 and 0.
  if (h == 0) return {row, 1, 0};
  const double length = std::hypot(a, h);
  return {row, a / length, h / length};
}

void Arnoldi::Rotation::apply(std::span<double> column) const {
  const double upper = column[row], lower = column[row + 1];
  column[row] = c * upper + s * lower;
  column[row + 1] = c * lower - s * upper;
}

void Arnoldi::reserve(Index n, Index m) {
  const Index vectors = checked_count(Offset{m} + 1);
  basis_memory_.ensure(Offset{n} * vectors);
  triangle_memory_.ensure(Offset{m} * m);
  basis_ = {basis_memory_.data(), n, vectors};
  triangle_ = {triangle_memory_.data(), m, m};
  g_.resize(vectors);
  column_.reserve(vectors);
  work_.reserve(vectors);
  rotations_.reserve(m);
}

void Arnoldi::start(std::span<const double> r, double length) {
  std::ranges::transform(r, basis_.data, [=](double entry) { return entry / length; });
  start_within_basis({&length, 1});
}

void Arnoldi::start_within_basis(std::span<const double> coordinates) {
  std::fill(std::ranges::copy(coordinates, g_.begin()).out, g_.end(), 0.0);
  rotations_.clear();
  steps_ = 0;
}

std::span<const double> Arnoldi::orthogonalise(int passes) {
  column_.assign(steps_ + 2, 0.0);
  itex::orthogonalise(basis_.column_range(0, steps_ + 1), next(), column_.data(), passes);
  const double length = column_.back() = norm(next());
  // A zero vector is left unscaled; its column then ends in 0, and so does the residual once that
  // column is appended.
  if (length > 0) scale(1 / length, next());
  return column_;
}

bool Arnoldi::append(std::span<const double> column) {
  work_.assign(column.begin(), column.end());
  for (const Rotation& rotation : rotations_) rotation.apply(work_);
  const std::size_t earlier = rotations_.size();
  // A column may reach further down than steps_ + 1 after a start within the basis. Working from
  // the bottom up, each rotation clears one entry and leaves those below it at 0.
  for (auto row = static_cast<Index>(column.size()) - 2; row >= steps_; --row)
    rotations_.emplace_back(Rotation::zeroing(work_, row)).apply(work_);

  // g_ and the triangle are still untouched here, so dropping the new rotations undoes the step.
  if (work_[steps_] == 0 || !std::ranges::all_of(work_, is_finite<double>)) {
    rotations_.resize(earlier);
    return false;
  }
  for (const Rotation& rotation : std::span(rotations_).subspan(earlier)) rotation.apply(g_);
  std::copy_n(work_.begin(), steps_ + 1, &triangle_(0, steps_));
  ++steps_;
  return true;
}

void Arnoldi::_update_solution(std::span<double> u, Index steps) {
  std::vector<double>& y = work_;
  // Later rotations act only on rows from their own step on, so the leading entries of g_ are
  // still right for fewer steps than were taken.
  y.assign(g_.begin(), g_.begin() + steps);
  for (Index k = steps - 1; k >= 0; --k) {
    y[k] /= triangle_(k, k);
    axpy(-y[k], triangle_.column(k).first(k), y);
  }
  for (Index k = 0; k < steps; ++k) axpy(y[k], basis_.column(k), u);
}

}  // namespace tessolv::itex
