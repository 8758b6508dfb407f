// The classes that factorize nothing: DUMMY, DIAG and SOR, and the placeholders SAINV and BAINV.
#include "tessolv/itex/precon_simple.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "ITEX/corelib/matrix/general_form.hpp"
#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"

namespace tessolv::itex {
namespace {

// Applies preconditioners that need no factorization, through the slots of precon_t. DUMMY copies
// the right-hand side, DIAG multiplies it by a diagonal inverted at set-up, and SOR relaxes the
// rows of a general form of A in place. SAINV and BAINV can be created, but their set-ups log an
// error and return 0. DIAG and SOR keep an object of their own, which set-up has to fill before
// the first apply; the others are a bare copy of their class record.
constexpr char dummy_source[] = "src/ITEX/corelib/precon_dummy";
constexpr char diag_source[] = "src/ITEX/corelib/precon_diag";
constexpr char sor_source[] = "src/ITEX/corelib/precon_sor";
constexpr char sainv_source[] = "src/ITEX/corelib/precon_sainv_ext";
constexpr char bainv_source[] = "src/ITEX/corelib/precon_bainv_ext";

// For the classes without a record of their own.
precon_t* create_stateless(const precon_t& class_template) noexcept {
  // The copy of the template brings the slots and default parameters with it. The matching free
  // functions call std::free and run no destructor, so this suits records that own nothing
  // further.
  return or_on_failure<precon_t*>(nullptr, [&] { return std::construct_at(allocate<precon_t>(1), class_template); });
}

// What a stored diagonal entry of 0 counts as: the unit size of A, so that 2ᵏ·A gives 2⁻ᵏ times the result.
double inverse_of_zero_diagonal(const smat& A) { return std::ldexp(1.0, -unit_exponent(A)); }

// The object is the inverted diagonal itself.
struct Jacobi : vec {
  // Zeroing the base leaves v null until a set-up, so the destructor can free it even if none took
  // place.
  Jacobi() : vec{} {}
  ~Jacobi() { std::free(v); }

  int setup(precon_t& self, smat& A) {
    self.A = &A;
    const VecPtr d = diagonal(A);
    const double of_zero = inverse_of_zero_diagonal(A);
    with_scalar(A.is_complex, [&]<class T>(T) {
      // The test for 0 comes before the division: an entry of 4 becomes 0.25, while a 0 under a
      // unit exponent of 3 becomes 2⁻³ = 0.125.
      for (T& entry : values<T>(*d)) entry = entry == T{} ? T{of_zero} : divide(T{1}, entry);
    });
    // Swapping just the vec part gives this object the new diagonal and leaves the previous one to
    // d, so a repeated set-up does not leak.
    std::swap<vec>(*this, *d);
    log_debug(diag_source, "diag preconditioner setup.");
    log_status("diag preconditioner setup.");
    return 1;
  }

  void apply(vec& x, const vec& b) const {
    // A real diagonal can scale a complex b, but a complex diagonal needs a complex b, since the
    // product would not fit a real x.
    TESSOLV_REQUIRE(diag_source, b.n == n && b.is_complex >= is_complex);
    log_status("apply diag preconditioner created..");
    if (is_complex) return multiply_entries(values<Complex>(b), values<Complex>(*this), values<Complex>(x));
    with_scalar(b.is_complex, [&]<class T>(T) { multiply_entries(values<T>(b), values(*this), values<T>(x)); });
  }
};

// xᵢ := ω·(bᵢ − Σⱼ aᵢⱼ·xⱼ)/aᵢᵢ + (1 − ω)·xᵢ over j ≠ i. A stored aᵢᵢ of 0 counts as 1 / of_zero; without one the first
// term is 0.
void relax_row(const SmatView<double>& A, Index i, double omega, double of_zero, double* x, const double* b) {
  double sum = 0, inverse = 0;
  for (Index k = A.begin(i), end = A.end(i); k < end; ++k) {
    if (A.column(k) != i) {
      // x is read while it is being updated, so rows relaxed earlier in the same pass already
      // count with their new values. The order of the rows therefore affects the result.
      sum += A.a[k] * x[A.column(k)];
    } else {
      inverse = A.a[k] == 0 ? of_zero : 1 / A.a[k];
    }
  }
  // With aᵢᵢ = 4, bᵢ = 6, sum = −2, ω = 1.5 and an old xᵢ of 1, this gives 1.5·0.25·8 − 0.5·1 =
  // 2.5.
  x[i] = omega * inverse * (b[i] - sum) + (1 - omega) * x[i];
}

struct Sor {
  GeneralForm full;
  double of_zero = 1;  // see inverse_of_zero_diagonal

  int setup(precon_t& self, smat& A) {
    if (!accepts_real_only(self, A)) return 0;
    // precon_sor reads the row count through this pointer at each apply, so A has to outlive the
    // use of the preconditioner.
    self.A = &A;
    full = GeneralForm(A);
    of_zero = inverse_of_zero_diagonal(A);
    log_debug(sor_source, "sor preconditioner setup.");
    return 1;
  }

  // x is also the starting guess and is not cleared here. A count of 0 or less leaves it as it
  // came.
  void sweep(vec& x, const vec& b, double omega, int sweeps) const {
    TESSOLV_REQUIRE(sor_source, full && !b.is_complex);
    const SmatView<double> A = view(*full);
    for (; sweeps > 0; --sweeps) {
      // One sweep is two passes, first down the rows and then back up.
      for (Index i = 0; i < A.rows; ++i) relax_row(A, i, omega, of_zero, x.v, b.v);
      // The test precedes the decrement: 3 rows are visited as 2, 1, 0, and an empty matrix is not
      // entered.
      for (Index i = A.rows; i-- > 0;) relax_row(A, i, omega, of_zero, x.v, b.v);
    }
  }
};

// The 0 is what the set-up slots return as failure; the apply functions ignore it.
int report_unavailable(const char* name) {
  log_error("%s is not available!", name);
  return 0;
}

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// There is no setup slot, so precon_setup returns 1 without a call. The identity is its own
// transpose, hence one function for both apply slots.
const precon_t dummy_class = {.name = "DUMMY",
                              .apply = precon_dummy,
                              .apply_trans = precon_dummy,
                              .create = precon_dummy_create,
                              .free = precon_dummy_free,
                              .dparam = {1e-3},
                              .iparam = {20}};

precon_t* precon_dummy_create() { return create_stateless(dummy_class); }
void precon_dummy_free(precon_t* self) { std::free(self); }

vec* precon_dummy(vec* x, precon_t* M, const vec* b) {
  TESSOLV_REQUIRE(dummy_source, M);
  return vec_copy(x, b);
}

// Without an apply_trans slot, precon_solve_trans ends in abort_with for this class; SOR is the
// same.
const precon_t diag_class = {.name = "DIAG",
                             .apply = precon_diag,
                             .create = precon_diag_create,
                             .setup = precon_diag_setup,
                             .free = precon_diag_free};

precon_t* precon_diag_create() {
  log_debug(diag_source, "diag preconditioner created.");
  log_status("diag preconditioner created..");
  return create_slot<Jacobi>(diag_class);
}

int precon_diag_setup(precon_t* precon, smat* A) {
  TESSOLV_REQUIRE(diag_source, precon);
  TESSOLV_REQUIRE(diag_source, A);
  // The apply step orders the flags of b and the diagonal with >=, which relies on the values 0
  // and 1.
  TESSOLV_REQUIRE(diag_source, A->is_complex == 0 || A->is_complex == 1);
  return setup_slot<Jacobi>(precon, A);
}

vec* precon_diag(vec* x, precon_t* self, const vec* b) { return apply_slot<Jacobi>(x, self, b); }
void precon_diag_free(precon_t* self) { free_slot<Jacobi>(self); }

const precon_t sor_class = {.name = "SOR",
                            .apply = precon_sor,
                            .create = precon_sor_create,
                            .setup = precon_sor_setup,
                            .free = precon_sor_free};

// With ω = 1 the old value of xᵢ drops out, which makes this symmetric Gauss-Seidel with four
// passes per apply.
precon_t* precon_sor_create() { return precon_sor_create_param(1.0, 2); }
int precon_sor_setup(precon_t* self, smat* A) { return setup_slot<Sor>(self, A); }
void precon_sor_free(precon_t* self) { free_slot<Sor>(self); }

precon_t* precon_sor_create_param(double omega, int sweeps) {
  log_debug(sor_source, "sor preconditioner created.");
  return create_slot<Sor>(sor_class, [&](precon_t& self) {
    self.dparam[0] = omega;
    self.iparam[0] = sweeps;
  });
}

// Here x is the right-hand side and result takes the solution, unlike the naming in precon_diag.
vec* precon_sor(vec* result, precon_t* precon, const vec* x) {
  TESSOLV_REQUIRE(sor_source, precon);
  TESSOLV_REQUIRE(sor_source, x);
  TESSOLV_REQUIRE(sor_source, precon->A);
  TESSOLV_REQUIRE(sor_source, precon->A->m == x->n);
  return apply_in_slot(result, x, [&](vec& y, const vec& b) {
    // ω and the sweep count are read from the record at each apply, so changing them needs no new
    // set-up.
    object_of<Sor>(precon).sweep(y, b, precon->dparam[0], precon->iparam[0]);
  });
}

const precon_t sainv_class = {.name = "SAINV",
                              .apply = precon_sainv,
                              .create = precon_sainv_create,
                              .setup = precon_sainv_setup,
                              .free = precon_sainv_free};

precon_t* precon_sainv_create() { return create_stateless(sainv_class); }
int precon_sainv_setup(precon_t*, smat*) { return report_unavailable("SAINV"); }
void precon_sainv_free(precon_t* self) { std::free(self); }

vec* precon_sainv(vec* x, precon_t* M, const vec* b) {
  TESSOLV_REQUIRE(sainv_source, M);
  return into(x, b->n, b->is_complex, [](vec&) { report_unavailable("SAINV"); });
}

const precon_t bainv_class = {.name = "BAINV",
                              .apply = precon_bainv,
                              .create = precon_bainv_create,
                              .setup = precon_bainv_setup,
                              .free = precon_bainv_free};

precon_t* precon_bainv_create() { return create_stateless(bainv_class); }
int precon_bainv_setup(precon_t*, smat*) { return report_unavailable("BAINV"); }
void precon_bainv_free(precon_t* self) { std::free(self); }

vec* precon_bainv(vec* x, precon_t* M, const vec* b) {
  constexpr int preconditioner_type = 290;
  TESSOLV_REQUIRE(bainv_source, M);
  // This prints the length of b and three integer parameters; the callback computes no entry of x.
  return into(x, b->n, b->is_complex, [&](vec&) {
    std::printf("n: %d, nbl: %d, mformat: %d, prtyp: %d, pformat: %d \n", b->n, M->iparam[0], M->iparam[1],
                preconditioner_type, M->iparam[2]);
  });
}
