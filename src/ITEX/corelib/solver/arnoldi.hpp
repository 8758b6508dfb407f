// One cycle of GMRES: an orthonormal basis V with Op·V_j = V_{j+1}·H, and the small problem min ‖g − H·y‖, which plane
// rotations keep in triangular form as the columns of H arrive.
#pragma once

#include <span>
#include <vector>

#include "base/buffer.hpp"
#include "dense/view.hpp"

namespace tessolv::itex {

class Arnoldi {
 public:
  // Makes room for cycles of m steps on vectors of n entries. The memory of earlier cycles is reused.
  void reserve(Index n, Index m);

  Index steps() const { return steps_; }  // the columns of H
  bool is_full() const { return steps_ == triangle_.columns; }
  DenseView<double> basis() const { return basis_; }

  // Starts a cycle from the residual r, whose norm is given and is not 0.
  void start(std::span<const double> r, double length);
  // Starts one from the leading vectors of the basis, with the residual's coordinates in them. The caller then appends
  // the columns of H that belong to all but the last.
  void start_within_basis(std::span<const double> coordinates);

  // A step: the caller writes Op·newest() to next(), and appends the column of H that orthogonalise returns.
  std::span<double> newest() const { return basis_.column(steps_); }
  std::span<double> next() const { return basis_.column(steps_ + 1); }
  std::span<const double> orthogonalise(int passes);
  // False if the column is not finite or depends on the others. Nothing has changed then.
  bool append(std::span<const double> column);

  // min ‖g − H·y‖
  double residual() const { return std::abs(g_[steps_]); }
  // u += V·y, for the y that was best after `steps` steps.
  void _update_solution(std::span<double> u, Index steps);

 private:
  // Acts on the entries `row` and `row` + 1.
  struct Rotation {
    Index row;
    double c, s;

    static Rotation zeroing(std::span<const double> column, Index row);
    void apply(std::span<double> column) const;
  };

  Buffer<double> basis_memory_, triangle_memory_;
  DenseView<double> basis_, triangle_;
  std::vector<Rotation> rotations_;
  std::vector<double> g_, column_, work_;
  Index steps_ = 0;
};

}  // namespace tessolv::itex
