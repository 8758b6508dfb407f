#include "control/diagonal.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <numeric>
#include <vector>

#include "base/failure.hpp"
#include "base/team.hpp"
#include "control/input_check.hpp"
#include "control/settings.hpp"

namespace tessolv {
namespace {

constexpr Offset rows_per_job = 1 << 15;

// What the shortcut found: the code of the first bad row; or an entry that is not finite, by which it does not divide;
// or that x holds a quotient of finite numbers that is not finite, which no refinement could mend.
struct DiagonalResult {
  int row = 0;
  bool not_finite = false;
  bool overflowed = false;
};

// A real matrix gets the signs of the rows before the first bad one counted, of all rows if none is bad.
template <class T>
DiagonalResult check_rows(const Call& call) {
  const CsrView<T> matrix = call.matrix.as<T>();
  const bool may_permute = !stores_triangle(call.matrix.type);
  std::vector<bool> taken(matrix.rows);
  if constexpr (!is_complex<T>) call.iparam[Param::positive_pivots] = call.iparam[Param::negative_pivots] = 0;

  bool finite = true;
  for (Index i = 0; i < matrix.rows; ++i) {
    const Offset j = Offset{matrix.ja[i]} - matrix.base;
    const bool one_entry = matrix.ia[i + 1] == Offset{matrix.ia[i]} + 1;
    if (!one_entry || (may_permute ? j < 0 || j >= matrix.rows || taken[j] : j != i)) return {.row = i + 1};
    if (matrix.a[i] == T{}) return {.row = -(i + 1)};
    finite = finite && is_finite(matrix.a[i]);
    taken[j] = true;
    if constexpr (!is_complex<T>) ++call.iparam[matrix.a[i] > 0 ? Param::positive_pivots : Param::negative_pivots];
  }
  return {.not_finite = !finite};
}

// The forward sweep of such a matrix is the identity, so the backward one does all the work: x := A⁻¹·b. Returns
// whether a quotient overflowed.
template <class T>
bool divide_rows(const Call& call, DenseView<const T> b, DenseView<T> x) {
  const CsrView<T> matrix = call.matrix.as<T>();
  const bool forward_only = solve_part(call.iparam) == SolvePart::forward, transposed = is_transposed(call);

  std::atomic<bool> overflowed = false;
  for_each_block(thread_count(call.iparam), matrix.rows, rows_per_job, [&](Offset begin, Offset end) {
    bool overflow = false;
    const auto quotient = [&overflow](T numerator, T denominator) {
      const T value = divide(numerator, denominator);
      overflow |= !is_finite(value) && is_finite(numerator) && is_finite(denominator);
      return value;
    };
    for (Index k = 0; k < call.nb; ++k)
      for (auto i = static_cast<Index>(begin); i < end; ++i) {
        const Index j = matrix.column(i);
        if (forward_only) {
          x(i, k) = b(i, k);
        } else if (transposed) {
          x(i, k) = quotient(b(j, k), matrix.a[i]);
        } else {
          x(j, k) = quotient(b(i, k), matrix.a[i]);
        }
      }
    if (overflow) overflowed.store(true, std::memory_order_relaxed);
  });
  return overflowed.load(std::memory_order_relaxed);
}

// A solution that overflows leaves b as the caller gave it, also where x is b's own array: there the quotients are
// formed apart, and written only once they are known to be finite.
template <class T>
bool solve_rows(const Call& call) {
  const Index n = call.matrix.n();
  const DenseView<const T> b(static_cast<const T*>(call.b), n, call.nb);
  const DenseView<T> x(static_cast<T*>(call.x), n, call.nb);
  if (call.x != call.b) {
    const bool overflowed = divide_rows<T>(call, b, x);
    if (!overflowed) call.copy_solution_to_b();
    return overflowed;
  }
  std::vector<T> solution(static_cast<std::size_t>(Offset{n} * call.nb));
  const bool overflowed = divide_rows<T>(call, b, {solution.data(), n, call.nb});
  if (!overflowed) std::ranges::copy(solution, x.data);
  return overflowed;
}

template <class T>
DiagonalResult solve_diagonal(const Call& call) {
  if (const DiagonalResult checked = check_rows<T>(call); checked.row != 0 || checked.not_finite) return checked;
  if (!call.phase.solves()) return {};
  return {.overflowed = solve_rows<T>(call)};
}

constexpr auto diag_tessolv_ = solve_diagonal<double>;
constexpr auto c_diag_tessolv_ = solve_diagonal<Complex>;

// A caller who asks for the defaults may have left anything in the entries that the shortcut reads.
void apply_defaults(Iparam iparam) {
  iparam[Param::permutation] = iparam[Param::transposed] = iparam[Param::solve_part] = 0;
  if (iparam[Param::solution_in_b] != 1) iparam[Param::solution_in_b] = 0;
}

// A call with a bad argument is left for the phase driver to refuse, with its report.
bool is_diagonal_call(const Call& call) {
  const InputMatrix& matrix = call.matrix;
  if (!call.phase.runs_stages() || !is_known(matrix.type) || matrix.n() < 0 || !matrix.pattern.ia) return false;
  if (call.lacks_right_hand_sides()) return false;
  return Offset{matrix.pattern.ia[matrix.n()]} - matrix.pattern.base == matrix.n();
}

void report_figures(Iparam iparam, Index n) {
  using enum Param;
  iparam[peak_memory] = iparam[permanent_memory] = iparam[factor_memory] = iparam[iteration_report] = 0;
  iparam[factor_entries] = n;
  iparam[operations] = n / 1000000;
}

}  // namespace

std::optional<int> try_diagonal_shortcut(const Call& call) {
  if (!is_diagonal_call(call)) return std::nullopt;
  const Iparam iparam = call.iparam;
  if (call.phase.analyses() && iparam[Param::use_given] == 0) apply_defaults(iparam);
  if (iparam[Param::solution_in_b] != 0 && iparam[Param::solution_in_b] != 1) return std::nullopt;
  const bool reads_values = call.phase.last() > 1;
  const bool writes_perm = call.phase.analyses() && iparam[Param::permutation] < 0;
  if (missing_array(call, {.ja = reads_values, .a = reads_values, .perm = writes_perm})) return std::nullopt;

  // Leave word for a later release, without overwriting the caller's choice of the transpose.
  if (iparam[Param::transposed] == 0) iparam[Param::transposed] = Iparam::shortcut_mark;
  if (iparam[Param::transposed] != Iparam::shortcut_mark) call.handle.mark_served();

  report_figures(iparam, call.matrix.n());
  if (call.phase.analyses() && iparam[Param::permutation] < 0) std::iota(call.perm, call.perm + call.matrix.n(), 1);
  if (call.phase.last() == 1) return 0;
  try {
    const auto [row, not_finite, overflowed] =
        has_complex_values(call.matrix.type) ? c_diag_tessolv_(call) : diag_tessolv_(call);
    if (not_finite || overflowed) return static_cast<int>(Error::numerical);
    const bool reports_row = call.phase.analyses() || !call.phase.solves();
    return row == 0 || reports_row ? row : static_cast<int>(Error::unclassified);
  } catch (const std::bad_alloc&) {
    return static_cast<int>(Error::memory);
  }
}

}  // namespace tessolv
