// The solution of A·X = B with a stored factor.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "analysis/analysis.hpp"
#include "base/buffer.hpp"
#include "factor/factor.hpp"

namespace tessolv {

// The vector that passes between the two halves of a solve is in the factor's order, unscaled.
enum class SolvePart { whole = 0, forward = 1, backward = 2 };

// What iparam(26) asks for: 1 stops after the forward sweep, 2 and above start with the backward one, and every other
// value does both.
constexpr SolvePart solve_part_of(int choice) { return SolvePart{std::clamp(choice, 0, 2)}; }

struct SolveOptions {
  int threads = 1;
  bool transposed = false;  // Aᵀ, never Aᴴ; the types that store a triangle ignore it
  SolvePart part = SolvePart::whole;
  bool parsolve = true;  // a single right-hand side may use the threads too
  bool trace = false;    // refinement and CGS/CG print a line for each step
};

// Memory that outlives a call, and holds values of whichever scalar the next call needs.
class Workspace {
 public:
  // Room for `count` values, aligned to a cache line. What it held is lost.
  template <class T>
  T* hold(Offset count) {
    bytes_.ensure(count * Offset{sizeof(T)});
    return reinterpret_cast<T*>(bytes_.data());
  }

 private:
  Buffer<std::byte> bytes_;
};

struct SweepPlan;

// The powers of two at which a factor in single precision solves the columns of a system, one for each column: it
// multiplies a column of b by its rhs power before it rounds it to floats, and divides the solution by its solution
// power. Empty if it takes them as they are.
struct Places {
  std::vector<double> rhs, solution;

  bool empty() const { return rhs.empty(); }
};

// The block "WORK_R0": what the solves of one analysis keep between calls, so that a repeated solve allocates nothing.
// It starts empty, grows on demand, serves every factor of its analysis, and must be dropped with that analysis.
struct SolveWork {
  std::shared_ptr<const SweepPlan> plan;             // of the threaded sweeps
  std::vector<Index> row_position, column_position;  // the inverses of Analysis::row_of and Analysis::perm
  Workspace sides;                                   // the right-hand sides in the factor's order
  Places powers;                                     // of two, at which a factor in single precision solves them
  Workspace places;                                  // where they are solved, and what decides it
  std::vector<double> kept_rhs;                      // of a solve in place that may solve a column again
  Workspace vectors;                                 // of the refinement and of CGS/CG
};

// All that a solve needs beside its right-hand sides.
struct SolveContext {
  const Analysis& analysis;
  const Factor& factor;
  SolveOptions options;
  SolveWork& work;
  // m of the matrix whose system is solved, less the factor's: how many powers of two its unit size lies above that
  // of the values the factor was made from. A test that weighs a quantity formed through M⁻¹·A against a constant
  // weighs it times 2^-units_apart, so that a factor of A answers for 2^k·A as it does for A.
  int units_apart = 0;
};

// X := A⁻¹·B. Both are n × nb and column-major, of double or Complex as the factor's type says; they may be the same
// array. A zero pivot gives values that are not finite; the only failure is std::bad_alloc. Returns whether all of X
// is finite.
//
// A factor in single precision solves each column of B at the place that `places` gives, or at one that it finds for
// that column and its solution if `places` is null (solve.cpp has the rules).
bool solve_tessolv_(const SolveContext& context, Index nb, const void* b, void* x, const Places* places = nullptr);

// Where a factor in single precision solves the residuals of the system A·X = B, whose solution X is known: the places
// of its columns, so that a whole refinement or iteration on 2ᵏ·B runs as on B. Empty for a factor in double
// precision.
Places places_of(const SolveContext& context, Index nb, const void* b, const void* x);

}  // namespace tessolv
