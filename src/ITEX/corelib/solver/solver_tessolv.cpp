// The bridge: the layer's matrices and vectors as calls of the direct solver.
#include <strings.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "ITEX/corelib/solver/direct.hpp"
#include "base/team.hpp"
#include "control/basic.hpp"
#include "control/phases.hpp"
#include "sparse/permutation.hpp"
#include "sparse/structure.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/solver_tessolv";
constexpr char solver_name[] = "TESSOLV";

constexpr Phase analysis{11}, factorization{22}, solution{33};
constexpr int cgs_to_six_digits = -61;  // for Param::iteration; negative, so that it never factorizes anew

// Iparam is a view over the backend's own array, not a copy, so writing through it changes the
// record even when it was reached through a const reference.
Iparam iparam_of(const direct_backend& backend) { return Iparam(const_cast<int*>(backend.iparam)); }

// The values are not looked at: a real symmetric matrix counts as indefinite even if it is
// positive definite, and a complex one as symmetric, not Hermitian.
MatrixType type_of(const smat& A) {
  using enum MatrixType;
  if (A.is_complex) return A.sym ? complex_symmetric : complex_unsymmetric;
  return A.sym ? real_indefinite : real_unsymmetric;
}

// Clears the whole array first, so entries must have room for Iparam::length values, and whatever
// is not set below, such as the transposed and iteration entries, starts at 0.
void set_defaults(const smat& A, int threads, int* entries, int& mtype) {
  std::fill_n(entries, Iparam::length, 0);
  const Iparam iparam(entries);
  iparam[Param::use_given] = 1;
  iparam[Param::ordering] = static_cast<int>(OrderingMethod::nested_dissection);
  iparam[Param::threads] = threads;
  iparam[Param::max_refinement] = A.sym ? 0 : 2;
  iparam[Param::perturbation] = A.sym ? 12 : 13;
  iparam[Param::scaling] = iparam[Param::matching] = 1;
  // The solver's result replaces the first of these, which factor_entries and log_factor_figures
  // read back; before that it reads -1.
  iparam[Param::factor_entries] = iparam[Param::operations] = -1;
  iparam[Param::pivoting] = A.sym ? 1 : 0;
  iparam[Param::factor_scheme] = iparam[Param::solve_scheme] = 1;
  mtype = number(type_of(A));
}

// The record goes into a DirectPtr at once and takes each part as soon as it is made, so a later
// failure frees what exists. The released pointers belong to the record until itex_tessolv_free.
DirectPtr make_record(smat& A, const ::perm* order = nullptr) {
  auto self = new_record<direct_factorization, DirectPtr::deleter_type>(
      {.short_name = "TSLV_LU", .name = "TESSOLV", .A = &A, .solve = itex_tessolv_solve, .free = itex_tessolv_free});
  self->backend = new_record<direct_backend, Free>().release();
  set_defaults(A, default_team(), self->backend->iparam, self->backend->mtype);
  if (!order) return self;

  self->perm = new_perm(order->n).release();
  // The record keeps its own inverse of the order, counted from 1, so the caller's order is not
  // needed afterwards. The order 2, 0, 1 has the inverse 1, 2, 0 and is stored as 2, 3, 1.
  invert(elements(*order), elements(*self->perm));
  for (Index& position : elements(*self->perm)) ++position;
  iparam_of(*self->backend)[Param::permutation] = 1;
  return self;
}

// Applies pairs "index:value", separated by commas, up to the first mistake.
void apply_settings(const char* text, int* iparam) {
  const auto expected = [](const char* what, char found) {
    log_warning("Invalid IPARAM string.  Expected %s, found `%c'.", what, found);
  };
  while (*text) {
    char *colon = nullptr, *end = nullptr;
    const long index = std::strtol(text, &colon, 10);
    // strtol leaves colon at the first character it could not use. "8:3,10:13" sets entries 8 and
    // 10, while "8:3,10=13" sets entry 8 and then stops at the `='.
    if (*colon != ':') return expected("`:'", *colon);
    const auto value = static_cast<int>(std::strtol(colon + 1, &end, 10));
    if (end == colon + 1) return expected("value", *end);
    if (*end && *end != ',') return expected("`,'", *end);
    if (index >= 0 && index < Iparam::length) {
      log_status("Setting  iparam[%2ld] = %d", index, value);
      iparam[index] = value;
    } else {
      // Unlike a mistake in the syntax, a bad index skips only its own pair, and the loop goes on.
      log_warning("Invalid IPARAM string.  Index %ld is out of range.", index);
    }
    // Steps over the comma, or stays on the terminating zero, which ends the loop. A trailing
    // comma is therefore accepted without a warning.
    text = *end ? end + 1 : end;
  }
}

// The diagonal must be the first entry of its row, not merely present, and an empty row fails.
// Rows {0, 2}, {2}, {2} fail at row 1.
bool rows_start_with_diagonal(const PatternView& A) {
  for (Index i = 0; i < A.rows; ++i) {
    if (A.length(i) == 0 || A.column(A.begin(i)) != i) return false;
  }
  return true;
}

// The solver takes a triangle only with a stored diagonal, which dropping or a saddle point may have left out.
void take_matrix(direct_factorization& self, smat& A) {
  // The record keeps a pointer to the caller's matrix, which must outlive its use here. Analysis,
  // factorization and the iterative solve each call this again, so that a completed copy holds the
  // current values and not those of an earlier call.
  self.A = &A;
  // The member is null before the old copy is freed, so a failure further down leaves no dangling
  // pointer for itex_tessolv_free.
  SmatPtr(std::exchange(self.completed, nullptr)).reset();
  if (!A.sym || rows_start_with_diagonal(pattern(A))) return;

  const Rearranged rows = with_diagonal(pattern(A), Sources::keep);
  smat& copy = *(self.completed = make_smat(shape_of(A), rows.entries()).release());
  std::ranges::copy(rows.ia, copy.ia);
  std::ranges::copy(rows.ja, copy.ja);
  if (!copy.a) return;  // a structure without values, which the solver refuses
  with_scalar(A.is_complex, [&]<class T>(T) { rows.gather(view<T>(A).a, values<T>(copy).data()); });
}

const smat& passed_matrix(const direct_factorization& self) { return self.completed ? *self.completed : *self.A; }

// Returns the solver's error.
int run(direct_factorization& self, Phase phase, const double* b = nullptr, double* x = nullptr) {
  direct_backend& backend = *self.backend;
  const smat& A = passed_matrix(self);
  const Iparam iparam = iparam_of(backend);
  // Set on each call because apply_settings may have changed it: the solution belongs in x, and b
  // is the caller's const data behind a const_cast.
  iparam[Param::solution_in_b] = 0;
  // A settings string can ask for a given permutation although the record has none, and perm would
  // then be null.
  if (!self.perm) iparam[Param::permutation] = 0;
  return serve({.handle = Handle(backend.handle),
                .phase = phase,
                .iparam = iparam,
                .message_level = backend.msglvl,
                .matrix = {MatrixType{backend.mtype}, pattern(A), A.a},
                .perm = self.perm ? self.perm->p : nullptr,
                .nb = 1,
                .b = const_cast<double*>(b),
                .x = x});
}

// Does nothing for 0; otherwise logs and throws. The exception carries both the class of the error
// and the raw number, so a diagonal matrix of 5 rows that fails with 3 gives Error::numerical and
// 3.
void require_success(const direct_factorization& self, const char* stage, int error) {
  if (error == 0) return;
  log_error("TESSOLV error in %s: %d", stage, error);
  // For a matrix with as many entries as rows, the error is the number of the row that makes it singular.
  const smat& A = passed_matrix(self);
  throw DirectFailure(pattern(A).entries() == A.m ? Error::numerical : Error{error}, error);
}

// The solver reports stalled refinement as a numerical error, although x is as good as the factor can make it.
bool only_refinement_stalled(const direct_backend& backend, int error) {
  // Iteration must be 0, so a solve by CGS gets no such pardon, and without a complete factor the
  // error stands as well.
  const Basic* const basic = Handle(const_cast<void**>(backend.handle)).basic();
  if (Error{error} != Error::numerical || !basic || iparam_of(backend)[Param::iteration] != 0) return false;
  return !basic->factors.empty() && basic->factors.begin()->second.complete;
}

// The solver's error; but 0 for refinement that stopped short with a finite x, and a numerical error for an x that is
// not finite, which the solver calls a success when b is not finite either.
int run_solution(direct_factorization& self, vec& sol, const vec& rhs) {
  TESSOLV_REQUIRE(source, same_shape(sol, rhs) && has_shape(rhs, self.A->m, self.A->is_complex));
  // The solver gets x and b as separate arrays. When the caller passes one vector for both, as
  // itex_tessolv_fact_solve does, b is read from a copy while x is written.
  const VecPtr copy = sol.v == rhs.v ? copy_of(rhs) : nullptr;
  const int error = run(self, solution, copy ? copy->v : rhs.v, sol.v);
  // This test comes before the pardon below, so that an x with a NaN is never reported as 0. An
  // error of 0 becomes numerical here, and any other error is kept.
  if (!all_finite(sol)) return error == 0 ? static_cast<int>(Error::numerical) : error;
  return only_refinement_stalled(*self.backend, error) ? 0 : error;
}

// An x that is not finite ends no process: the C entries return the error, and the layer's own callers find x not
// finite, as a Krylov method that applies the factor finds any vector that is not.
int finish_solution(direct_factorization& self, const vec& x, int error) {
  // The one failure that is returned rather than thrown. Every other nonzero error leaves through
  // require_success, which under or_exit ends the process.
  if (Error{error} == Error::numerical && !all_finite(x)) {
    log_error("TESSOLV error in solution: %d (x is not finite)", error);
    return error;
  }
  require_success(self, "solution", error);
  return 0;
}

void analyse(direct_factorization& self, smat& A) {
  const Stopwatch watch;
  take_matrix(self, A);
  require_success(self, "analysis", run(self, analysis));
  const Iparam iparam = iparam_of(*self.backend);
  log_status("TESSOLV analysis  memory %d", iparam[Param::peak_memory]);
  log_status("TESSOLV structure memory %d", iparam[Param::permanent_memory]);
  log_status("TESSOLV factor    memory %d", iparam[Param::factor_memory]);
  log_status("TESSOLV analysis took %f secs.", watch.seconds());
}

// The settings are applied after the defaults, which they override, and before the analysis, which
// already reads them. The result still needs factorize before it can solve.
DirectPtr analysed(smat& A, const char* settings = nullptr, int message_level = 0) {
  log_status("Analyse with TESSOLV ...");
  DirectPtr self = make_record(A);
  self->backend->msglvl = message_level;
  if (settings) apply_settings(settings, self->backend->iparam);
  analyse(*self, A);
  return self;
}

void log_factor_kind(const direct_backend& backend) {
  constexpr std::array pivoting_names{"Diagonal", "Supernodal BK", "BK + Matching"};
  const MatrixType type{backend.mtype};
  const char* const kind = type == MatrixType::real_indefinite     ? " LDL^T "
                           : type == MatrixType::complex_symmetric ? "is_complex LDL^T"
                                                                   : " LU ";
  log_status("Factorization with TESSOLV ...");
  log_status("    - Using Tessolv %s factorization.", kind);
  const auto pivoting = static_cast<std::size_t>(iparam_of(backend)[Param::pivoting]);
  // Settings can put any number here. The cast turns a negative one into a huge index, so this one
  // comparison rejects both -1 and 3.
  if (stores_triangle(type) && pivoting < pivoting_names.size())
    log_status("    - Pivoting:  %s.", pivoting_names[pivoting]);
}

void log_factor_figures(Iparam iparam, bool with_inertia) {
  // Added in 64 bits, since two int figures can exceed the range of int together: 1500000000 +
  // 1000000000 is more than 2147483647. The line below prints at least this sum, even if the
  // reported peak is lower.
  const long long held = static_cast<long long>(iparam[Param::permanent_memory]) + iparam[Param::factor_memory];
  log_separator();
  log_status("   Peak memory usage:   %10lld KByte", std::max<long long>(iparam[Param::peak_memory], held));
  log_status("   #nnz L+U:            %10d", iparam[Param::factor_entries]);
  log_separator();
  if (with_inertia) {
    log_status("   Positive eigenvals:  %10d", iparam[Param::positive_pivots]);
    log_status("   Negative eigenvals:  %10d", iparam[Param::negative_pivots]);
    log_separator();
  }
  log_status("   Perturbed pivots:    %10d", iparam[Param::perturbed_pivots]);
  log_separator();
}

// Needs an earlier analyse on the same record, whose results the solver finds through the
// backend's handle. A may bring new values.
void factorize(direct_factorization& self, smat& A) {
  const Stopwatch watch;
  take_matrix(self, A);
  log_factor_kind(*self.backend);
  require_success(self, "factorization", run(self, factorization));

  const Iparam iparam = iparam_of(*self.backend);
  const bool has_inertia = MatrixType{self.backend->mtype} == MatrixType::real_indefinite;
  // The pivot counts go into the caller's matrix, which is why A is not const. Types other than
  // real indefinite get 0 for all three, although the log still prints their perturbed pivots.
  A.num_pos_eig = has_inertia ? iparam[Param::positive_pivots] : 0;
  A.num_neg_eig = has_inertia ? iparam[Param::negative_pivots] : 0;
  A.num_perturbed_pivots = has_inertia ? iparam[Param::perturbed_pivots] : 0;
  log_factor_figures(iparam, has_inertia);
  log_status("TESSOLV factorization took %f secs.", watch.seconds());
}

// The body of a C entry.
template <class Body>
auto or_exit(Body&& body) noexcept {
  try {
    return body();
  } catch (const DirectFailure&) {
    exit_process(static_cast<int>(Stop::direct_solver));
  } catch (const std::exception&) {
    stop(Stop::direct_solver, "TESSOLV error: out of memory.");
  }
}

bool is_available(const char* name) {
  TESSOLV_REQUIRE(source, name != NULL);
  if (strcasecmp(name, solver_name) == 0) return true;
  log_error("Direct solver %s not available!", name);
  return false;
}

}  // namespace

DirectPtr factorize_directly(smat& A) {
  DirectPtr self = analysed(A);
  factorize(*self, A);
  return self;
}

// x is passed by reference, so finish_solution tests the values that run_solution has just
// written.
int solve_directly(direct_factorization& self, vec& x, const vec& b) {
  return finish_solution(self, x, run_solution(self, x, b));
}

int solve_directly_transposed(direct_factorization& self, vec& x, const vec& b) {
  int& transposed = iparam_of(*self.backend)[Param::transposed];
  const int before = std::exchange(transposed, 1);
  const int error = run_solution(self, x, b);
  // Put back before finish_solution, which may throw, so that an error raised there does not leave
  // later solves transposed.
  transposed = before;
  return finish_solution(self, x, error);
}

Index factor_entries(const direct_factorization& self) { return iparam_of(*self.backend)[Param::factor_entries]; }

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// Unlike make_record, which takes default_team, this entry insists on OMP_NUM_THREADS and ends the
// process without it.
void tessolv_set_default(const smat* A, int* iparam, int* mtype) {
  const char* const threads = std::getenv("OMP_NUM_THREADS");
  if (!threads) {
    std::printf("\n\n[TESSOLV/ML]>> Set OMP_NUM_THREADS by e.g. export OMP_NUM_THREADS=1\n\n\n");
    exit_process(static_cast<int>(Stop::direct_solver));
  }
  set_defaults(*A, static_cast<int>(std::strtol(threads, nullptr, 10)), iparam, *mtype);
}

void tessolv_print_solv_stats(const direct_backend* backend) {
  log_separator();
  const int steps = iparam_of(*backend)[Param::refinement_steps];
  if (steps >= 1) log_status("   Iter. ref. steps:    %10d", steps);
}

// Makes the record only. The caller goes on with itex_tessolv_analyse_fct and
// itex_tessolv_factorize before solving.
direct_factorization* itex_tessolv_setup(smat* A, const struct perm* perm) {
  TESSOLV_REQUIRE(source, A != NULL);
  if (perm) TESSOLV_REQUIRE(source, A->m == (int)perm->n);
  return hand_over([&] { return make_record(*A, perm); });
}

// Success is 1 here but 0 in itex_tessolv_factorize.
int itex_tessolv_analyse_fct(direct_factorization* self, smat* A) {
  TESSOLV_REQUIRE(source, self != NULL && A != NULL);
  log_status("Analyse with TESSOLV ...");
  log_debug(source, "Calling TESSOLV ...");
  return or_exit([&] { return analyse(*self, *A), 1; });
}

direct_factorization* itex_tessolv_analyse(smat* A) { return itex_tessolv_analyse_iparam(A, nullptr, 0); }

direct_factorization* itex_tessolv_analyse_iparam(smat* A, const char* settings, int msglvl) {
  TESSOLV_REQUIRE(source, A != NULL);
  return or_exit([&] { return analysed(*A, settings, msglvl).release(); });
}

int itex_tessolv_factorize(direct_factorization* self, smat* A) {
  TESSOLV_REQUIRE(source, self != NULL && A != NULL);
  return or_exit([&] { return factorize(*self, *A), 0; });
}

int itex_tessolv_solve(direct_factorization* self, vec* sol, const vec* rhs) {
  TESSOLV_REQUIRE(source, self != NULL && sol != NULL && rhs != NULL);
  TESSOLV_REQUIRE(source, sol->n == rhs->n);
  return or_exit([&] { return solve_directly(*self, *sol, *rhs); });
}

// Solves with the matrix's current values by CGS, with the existing factor as preconditioner. The
// error is returned as it is, without the log entry or the exit of itex_tessolv_solve.
int itex_tessolv_solve_iterative(direct_factorization* self, vec* sol, const vec* rhs) {
  TESSOLV_REQUIRE(source, self != NULL && sol != NULL && rhs != NULL);
  TESSOLV_REQUIRE(source, sol->n == rhs->n);
  log_debug(source, "Solve with CGS and Tessolv preconditioner.");
  const Stopwatch watch;
  int& iteration = iparam_of(*self->backend)[Param::iteration];
  iteration = cgs_to_six_digits;
  // Failures come back as a value instead of an exception, so the reset of iteration below is
  // reached; otherwise later direct solves would run CGS too.
  const int error = or_on_failure(static_cast<int>(Error::memory), [&] {
    take_matrix(*self, *self->A);
    return run_solution(*self, *sol, *rhs);
  });
  iteration = 0;
  log_status("TESSOLV solve took %f secs.", watch.seconds());
  return error;
}

// The handle lies inside the backend, so it is released before the backend is freed. The matrix A
// stays with the caller.
void itex_tessolv_free(direct_factorization* self) {
  if (!self) return;
  if (self->backend) Handle(self->backend->handle).release();
  if (self->completed) smat_free(self->completed);
  free_record(self->perm);
  std::free(self->backend);
  std::free(self);
}

int itex_tessolv_fact_solve(smat* A, vec* b) { return direct_fact_solve(A, b, b); }

direct_factorization* direct_factorization_new() {
  return hand_over([] { return new_record<direct_factorization, Free>(); });
}

direct_factorization* direct_factorize(smat* A) {
  TESSOLV_REQUIRE(source, A != NULL);
  return or_exit([&] { return factorize_directly(*A).release(); });
}

direct_factorization* direct_factorize_using(smat* A, const char* name) {
  return is_available(name) ? direct_factorize(A) : nullptr;
}

// A null factorization gives -1, so the null that direct_factorize_using returns for an unknown
// name can be passed straight on.
int direct_solve(direct_factorization* self, vec* x, const vec* b) { return self ? self->solve(self, x, b) : -1; }

// A record without a free function of its own falls back on itex_tessolv_free.
void direct_free(direct_factorization* self) {
  if (self) (self->free ? self->free : itex_tessolv_free)(self);
}

// Factorizes anew on each call and frees the factor on return; for several right-hand sides, keep
// the result of direct_factorize instead.
int direct_fact_solve(smat* A, vec* x, const vec* b) {
  const DirectPtr factorization(direct_factorize(A));
  return direct_solve(factorization.get(), x, b);
}

int direct_fact_solve_using(smat* A, vec* x, const vec* b, const char* name) {
  return is_available(name) ? direct_fact_solve(A, x, b) : -1;
}
