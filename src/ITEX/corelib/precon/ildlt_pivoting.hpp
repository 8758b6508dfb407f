// What the classes with the shared parameter set have in common: the parameters, the lines that announce them and those
// that report on the result, and the object behind `M`.
#pragma once

#include <cmath>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/precon/dropping.hpp"
#include "ITEX/corelib/precon/ildlt_engine.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"

namespace tessolv::itex {

inline constexpr char general_storage_warning[] = "Use ILDL^T only with really symmetric matrices!";

// In the order of the arguments of the factorizations; tessolv/itex/ildlt.h describes them.
struct LdltParameters {
  double drop_tol;
  int drop_style;
  double fill_ratio;
  int max_fill_strat;
  double thresh_1x1;
  int small_pivot_mode;
  double thresh_2x2;
  int pivot_2x2_mode;
  int compens_mode;
  const vec* compens_target = nullptr;
  int condest_strat = 0;
  bool build_schur = false;
  double kappa = -1;
  // Of the matrix in whose units the absolute figures are meant: thresh_1x1, thresh_2x2 and the classes' own bounds
  // hold at its unit size 2^unit_exponent, so that 2ᵏ·A decides as A does.
  int unit_exponent = 0;

  static LdltParameters of(const precon_t& self);
  void store_in(precon_t& self) const;

  bool compensates() const { return compens_mode == ITEX_COMPENS_TARGET || compens_mode == ITEX_COMPENS_EIGENVECTOR; }
  bool inverse_based() const { return drop_style == ITEX_DROP_INVERSE; }
  double growth_limit() const { return kappa > 0 ? kappa : std::numeric_limits<double>::max(); }
  double at_unit_size(double figure) const { return std::ldexp(figure, unit_exponent); }
  double small_pivot() const { return at_unit_size(thresh_1x1); }  // and what a small pivot may be raised to
  bool is_small(double magnitude) const { return magnitude < small_pivot(); }
  // The tridiagonal 2×2 test a₁₂²·thresh_2x2 > |a₁₁|, on the magnitudes at the unit size.
  bool couples_strongly(double a11, double a12) const {
    const double u11 = std::ldexp(a11, -unit_exponent), u12 = std::ldexp(a12, -unit_exponent);
    return u12 * u12 * thresh_2x2 > u11;
  }
  LdltOptions engine_options(const ildlt_info& info) const;
};

// How a class words its log, and which 2×2 pivoting it has beside the tridiagonal one.
struct Dialect {
  const char* name;
  const char* source;
  const char* indent = "  ";
  const char* eigenvector = "eigen";
  int other_2x2_mode = ITEX_PIVOT_DOMINANCE;
};

// Logs the parameters, ends the process at the first that is not provided, and returns the limit on a column.
Offset announce(const Dialect& dialect, const LdltParameters& parameters, const smat& A);
// Its first and last steps, for the class that has no 2×2 pivots to speak of.
Offset announce_dropping(const Dialect& dialect, const LdltParameters& parameters, const smat& A);
void require_known_drop_style(int drop_style);

// For the two real classes: stores the remaining rows, and logs it.
void leave_schur_complement(const Dialect& dialect, LdltEngine<double>& engine, bool compensated);
// Their fc_split, which also checks the coupling block.
ildlt_info* split_and_check(ildlt_info& info, Index fine, smat*& V, smat*& S) noexcept;

// The pivots that should have been delayed and could not be, or were only skipped.
struct BadPivots {
  Index count = 0;
  double smallest = std::numeric_limits<double>::max();

  void add(double magnitude) {
    ++count;
    smallest = std::min(smallest, magnitude);
  }
};

// The report: the summary, the class's lines on its delays, the losses, its own lines again, and the Schur complement.
void report_summary(const Dialect& dialect, const LdltCounts& counts, const smat& A, const Stopwatch& watch);
void report_delays(const LdltCounts& counts);
void report_delayed_pairs(const LdltCounts& counts);
void report_losses(const LdltCounts& counts, const BadPivots& bad);
void report_growth(double growth);
void report_schur_size(const ildlt_info& info);

// The object of a class whose factorization is `factorize`, which fills an empty record or returns false.
template <bool (*factorize)(ildlt_info&, const LdltParameters&, const smat&)>
struct PivotingClass : LdltFactor {
  static precon_t* create(const precon_t& class_template, const LdltParameters& parameters, vec* target,
                          ::perm* order) {
    return create_slot<PivotingClass>(class_template, [&](precon_t& self) {
      parameters.store_in(self);
      object_of<PivotingClass>(&self).compens_target = target;
      object_of<PivotingClass>(&self).perm = order;
    });
  }

  // For a C caller, who learns of a failure from the empty record.
  static void refactorize(ildlt_info& info, LdltParameters parameters, const smat& A) noexcept {
    discard_factor(info);
    parameters.unit_exponent = unit_exponent(A);
    or_on_failure(false, [&] { return factorize(info, parameters, A); });
  }

  int setup(precon_t& self, const smat& A) {
    LdltParameters parameters = LdltParameters::of(self);
    parameters.compens_target = compens_target;
    parameters.unit_exponent = unit_exponent(A);
    discard_factor(*this);
    if (!factorize(*this, parameters, A)) return 0;
    self.iparam[factor_entries_slot] = L->nnz;
    return std::max(L->nnz, 1);
  }
};

// The estimate of the three classes, for a record of the given size.
double factor_bytes(const ildlt_info& info, int record_bytes);
inline constexpr int real_record_bytes = 40, complex_record_bytes = 52;

}  // namespace tessolv::itex
