// LSQR on a whole matrix and on a submatrix of it. The scalars have the names that they have in the published
// algorithm.
#include <array>
#include <cstdio>

#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/solver/lsqr.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/permutation.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/solver_lsqr_rs";

using In = std::span<const double>;
using Out = std::span<double>;

// An operator gives y := α·Op·x + β·y and the same with Opᵀ. For β = 0, y is not read.
struct WholeMatrix {
  const smat& A;

  void multiply(double alpha, In x, double beta, Out y) const { multiply_add(alpha, A, x, beta, y); }
  void multiply_transposed(double alpha, In x, double beta, Out y) const {
    multiply_add_transposed(alpha, A, x, beta, y);
  }
};

struct Submatrix {
  const smat& A;
  const rs_info& rs;

  void multiply(double alpha, In x, double beta, Out y) const {
    for (std::size_t k = 0; k < y.size(); ++k) {
      double sum = 0;
      for_each_in_row(k, [&](Index column, double value) { sum += value * x[column]; });
      y[k] = beta == 0 ? alpha * sum : alpha * sum + beta * y[k];
    }
  }

  void multiply_transposed(double alpha, In x, double beta, Out y) const {
    for (double& entry : y) entry = beta == 0 ? 0 : beta * entry;
    for (std::size_t k = 0; k < x.size(); ++k)
      for_each_in_row(k, [&](Index column, double value) { y[column] += alpha * value * x[k]; });
  }

  // Calls visit(position in J, value) for the entries of the k-th row of R.
  template <class Visit>
  void for_each_in_row(std::size_t k, Visit&& visit) const {
    const auto matrix = view(A);
    const Index row = rs.row_lst->p[k];
    for (Index entry = matrix.begin(row), end = matrix.end(row); entry < end; ++entry) {
      const Index column = matrix.column(entry);
      if (column >= rs.first_col && is_set(*rs.col_mask, column)) visit(rs.col_map->p[column], matrix.a[entry]);
    }
  }
};

// Returns the norm that x had.
double normalise(Out x) {
  const double length = norm(x);
  if (length > 0) scale(1 / length, x);
  return length;
}

// √(a² + b² + …), the same to the bit where the squares and their sums are normal numbers, and right also where they
// are not, as in other units of A: the terms are first divided by the power of two of the largest, which changes no
// digit.
template <class... Rest>
double root_of_squares(double first, Rest... rest) {
  const double largest = std::max({std::abs(first), std::abs(rest)...});
  if (largest == 0 || !std::isfinite(largest)) return std::sqrt(((first * first) + ... + (rest * rest)));
  const int exponent = std::ilogb(largest);
  const auto square = [exponent](double term) {
    const double scaled = std::ldexp(term, -exponent);
    return scaled * scaled;
  };
  return std::ldexp(std::sqrt((square(first) + ... + square(rest))), exponent);
}

// A running Σ vᵢ², held as 4ᵉ·sum so that it neither overflows nor vanishes. e stays 0, and the sum is the plain one
// to the bit, for as long as the plain one would stay among the normal numbers.
class SquareSum {
 public:
  void add(double v) {
    if (v != 0 && std::isfinite(v)) {
      constexpr double most = 0x1p511;  // whose square is normal, as that of its reciprocal
      const double scaled = std::ldexp(v, -exponent_);
      if (std::abs(scaled) > most || (sum_ == 0 && std::abs(scaled) < 1 / most)) recentre(std::ilogb(scaled));
      if (std::isinf(sum_ + square(v))) recentre(std::ilogb(sum_) / 2);
    }
    sum_ += square(v);
  }

  double root() const { return std::ldexp(std::sqrt(sum_), exponent_); }
  // c²·Σ
  double times_square_of(double c) const {
    const double scaled = std::ldexp(c, exponent_);
    return scaled * scaled * sum_;
  }
  // √(Σ + v²)
  double root_with(double v) const {
    SquareSum more = *this;
    more.add(v);
    return more.root();
  }

 private:
  double square(double v) const {
    const double scaled = std::ldexp(v, -exponent_);
    return scaled * scaled;
  }

  void recentre(int shift) {
    exponent_ += shift;
    sum_ = std::ldexp(sum_, -2 * shift);
  }

  double sum_ = 0;
  int exponent_ = 0;
};

// The QR factorization of the damped bidiagonal matrix, and the estimates that come with it.
class Recurrence {
 public:
  Recurrence(const lsqr_param& param, lsqr_output& out, double alfa, double beta)
      : param_(param), out_(out), bnorm_(beta), rhobar_(alfa), phibar_(beta) {}

  // Takes the next entries of the bidiagonal matrix, and sets rho, theta and phi.
  void rotate(double last_alfa, double beta, double alfa) {
    const double damp = param_.damp;
    if (beta > 0) out_.anorm = root_of_squares(out_.anorm, last_alfa, beta, damp);
    const double rhobar1 = root_of_squares(rhobar_, damp), psi = damp / rhobar1 * phibar_;
    phibar_ *= rhobar_ / rhobar1;
    res2_ += psi * psi;

    rho = root_of_squares(rhobar1, beta);
    const double cs = rhobar1 / rho, sn = beta / rho;
    theta = sn * alfa;
    rhobar_ = -cs * alfa;
    phi = cs * phibar_;
    phibar_ *= sn;
    out_.arnorm = alfa * std::abs(sn * phi);
  }

  // `direction` is the norm of this step's column of V·R⁻¹.
  void estimate(double direction) {
    ddnorm_.add(direction);
    out_.acond = out_.anorm * ddnorm_.root();
    estimate_solution();
    out_.r2norm = std::sqrt(phibar_ * phibar_ + res2_);
    const double r1sq = out_.r2norm * out_.r2norm - xxnorm_.times_square_of(param_.damp);
    out_.r1norm = std::copysign(std::sqrt(std::abs(r1sq)), r1sq);
  }

  double test1() const { return out_.r2norm / bnorm_; }
  double test2() const { return out_.arnorm / (out_.anorm * out_.r2norm); }

  // The first reason to stop that holds, or 0.
  int istop() const {
    const std::array holds{
        test1() <= rtol(), test2() <= param_.atol, test3() <= ctol(),        1 + test1() / (1 + growth()) <= 1,
        1 + test2() <= 1,  1 + test3() <= 1,       out_.itn >= param_.itnlim};
    const auto first = std::ranges::find(holds, true);
    return first == holds.end() ? 0 : static_cast<int>(first - holds.begin()) + 1;
  }

  bool nearly_stops() const { return test3() <= 2 * ctol() || test2() <= 10 * param_.atol || test1() <= 10 * rtol(); }

  double rho = 0, theta = 0, phi = 0;

 private:
  // A rotation on the right turns the upper bidiagonal factor into a lower one, whose forward solve gives ‖x‖.
  void estimate_solution() {
    const double gambar = -cs2_ * rho, rhs = phi - sn2_ * rho * z_, zbar = rhs / gambar;
    out_.xnorm = xxnorm_.root_with(zbar);
    const double gamma = root_of_squares(gambar, theta);
    cs2_ = gambar / gamma;
    sn2_ = theta / gamma;
    z_ = rhs / gamma;
    xxnorm_.add(z_);
  }

  double test3() const { return 1 / out_.acond; }
  double growth() const { return out_.anorm * out_.xnorm / bnorm_; }
  double rtol() const { return param_.btol + param_.atol * growth(); }
  double ctol() const { return param_.conlim > 0 ? 1 / param_.conlim : 0; }

  const lsqr_param& param_;
  lsqr_output& out_;
  const double bnorm_;
  double rhobar_, phibar_;
  double cs2_ = -1, sn2_ = 0, z_ = 0;
  SquareSum xxnorm_, ddnorm_;  // in A's units, where b is at unit size
  double res2_ = 0;
};

constexpr std::array messages{"The exact solution is x = x0",
                              "The residual Ax - b is small enough, given ATOL and BTOL",
                              "The least squares error is small enough, given ATOL",
                              "The estimated condition number has exceeded CONLIM",
                              "The residual Ax - b is small enough, given machine precision",
                              "The least squares error is small enough, given machine precision",
                              "The estimated condition number has exceeded machine precision",
                              "The iteration limit has been reached",
                              "The next iterate would not be finite"};
constexpr int not_finite = 8;

void print_header(const smat& A, bool transposed, const lsqr_param& param, bool with_variance) {
  std::printf("LSQR            Least-squares solution of %s = b\n", transposed ? "A'x" : " Ax");
  std::printf("The matrix A has %8d rows  and %8d cols\n", A.m, A.n);
  std::printf("damp = %20.14e    wantvar = %8d\n", param.damp, with_variance);
  std::printf("atol = %8.2e                 conlim = %8.2e\n", param.atol, param.conlim);
  std::printf("btol = %8.2e                 itnlim = %8d\n", param.btol, param.itnlim);
}

void print_iteration(const lsqr_output& out, double x1, double test1, double test2) {
  if (out.itn == 0) std::puts("   Itn      x(1)       r1norm     r2norm  Compatible   LS      Norm A   Cond A ");
  std::printf("%6d %12.5e %10.3e %10.3e  %8.1e %8.1e", out.itn, x1, out.r1norm, out.r2norm, test1, test2);
  if (out.itn > 0) std::printf(" %8.1e %8.1e", out.anorm, out.acond);
  std::puts(" ");
}

bool is_worth_a_line(const lsqr_param& param, const lsqr_output& out, Index unknowns) {
  constexpr int period = 10, few_unknowns = 40;
  return unknowns <= few_unknowns || out.itn <= period || out.itn >= param.itnlim - period || out.itn % period == 0 ||
         out.istop != 0;
}

void print_summary(const lsqr_output& out, const vec& x) {
  std::printf("LSQR finished\n%s\n\n", messages[out.istop]);
  std::printf("istop =%8d   r1norm =%8.1e    anorm =%8.1e   arnorm =%8.1e\n", out.istop, out.r1norm, out.anorm,
              out.arnorm);
  std::printf("itn   =%8d   r2norm =%8.1e    acond =%8.1e   xnorm  =%8.1e\n", out.itn, out.r2norm, out.acond,
              out.xnorm);
  std::printf("\nSolution: ");
  vec_print(&x);
}

// The estimates that depend on b, which are in the units of b/2ᵉ, in those of b.
lsqr_output in_units_of_b(lsqr_output out, int e) {
  for (double* const estimate : {&out.r1norm, &out.r2norm, &out.arnorm, &out.xnorm})
    *estimate = std::ldexp(*estimate, e);
  return out;
}

template <class... Restriction>
void run_entry(const smat& A, int trans, vec& x, const vec& b, const lsqr_param& param, lsqr_output& output,
               const Restriction&... rs) {
  Lsqr lsqr;
  lsqr.param = param;
  lsqr.output = output;
  lsqr.solve(A, trans != 0, values(x), values(b), rs...);
  output = lsqr.output;
}

}  // namespace

// b is divided by the power of two that brings its largest entry into [1, 2), so that its squares stay in range. That
// changes no digit of u, and those of x and of the estimates only by the same power of two.
template <class Operator>
void Lsqr::iterate(const Operator& op, bool transposed, Out x, In b) {
  output = {.var = output.var ? make_zero_vec(static_cast<Index>(x.size())).release() : nullptr};
  if (param.show) print_header(op.A, transposed, param, output.var);
  const int e = exponent_of_largest(b);
  u_.assign(b.begin(), b.end());
  shift_exponents(u_, -e);
  std::ranges::fill(x, 0.0);
  const bool iterated = bidiagonalise(op, transposed, x, e);
  shift_exponents(x, e);
  output = in_units_of_b(output, e);
  if (iterated && param.show) print_summary(output, as_vec(x));
}

template <class Operator>
bool Lsqr::bidiagonalise(const Operator& op, bool transposed, Out x, int e) {
  // to := Op·from + beta·to, where Op is the matrix of the problem or its transpose
  const auto product = [&](bool adjoint, In from, double beta, Out to) {
    return adjoint == transposed ? op.multiply(1, from, beta, to) : op.multiply_transposed(1, from, beta, to);
  };
  const auto print = [&](double test1, double test2) {
    print_iteration(in_units_of_b(output, e), std::ldexp(x[0], e), test1, test2);
  };
  v_.assign(x.size(), 0.0);
  double beta = output.r1norm = output.r2norm = normalise(u_);
  if (beta > 0) product(true, u_, 0, v_);
  double alfa = normalise(v_);
  output.arnorm = alfa * beta;
  if (output.arnorm == 0 || x.empty()) {
    if (param.show) std::puts(messages[0]);
    return false;
  }
  w_ = v_;
  if (param.show) print(1, std::ldexp(alfa / beta, -e));

  Recurrence qr(param, output, alfa, beta);
  while (output.istop == 0 && output.itn < param.itnlim) {
    const lsqr_output last = output;
    ++output.itn;
    const double last_alfa = alfa;
    product(false, v_, -alfa, u_);
    beta = normalise(u_);
    if (beta > 0) {
      product(true, u_, -beta, v_);
      alfa = normalise(v_);
    }
    qr.rotate(last_alfa, beta, alfa);

    qr.estimate(norm(w_) / qr.rho);
    if (!move(x, qr.phi / qr.rho, e)) {
      output = last;  // the estimates of the x that stays
      output.istop = not_finite;
      break;
    }
    for (Index i = 0; output.var && i < output.var->n; ++i) output.var->v[i] += std::pow(w_[i] / qr.rho, 2);
    axpby(1.0, v_, -qr.theta / qr.rho, w_);

    output.istop = qr.istop();
    if (param.show && (is_worth_a_line(param, output, transposed ? op.A.m : op.A.n) || qr.nearly_stops()))
      print(qr.test1(), qr.test2());
  }
  return true;
}

bool Lsqr::move(Out x, double along, int e) {
  saved_.resize(x.size());
  if (!stays_finite_each(x, saved_, [&, along](double xi, std::size_t i) { return along * w_[i] + xi; })) return false;
  const double power = std::ldexp(1.0, e);  // a double for the exponent of any double
  if (e <= 0 || all_finite_values(x.size(), [&](std::size_t i) { return x[i] * power; })) return true;
  std::ranges::copy(saved_, x.begin());
  return false;
}

void Lsqr::solve(const smat& A, bool transposed, Out x, In b) { iterate(WholeMatrix{A}, transposed, x, b); }

void Lsqr::solve(const smat& A, bool transposed, Out x, In b, const rs_info& rs) {
  TESSOLV_REQUIRE(source, !A.sym && (!transposed || x.size() == b.size()));
  iterate(Submatrix{A, rs}, transposed, x, b);
}

RsInfoPtr make_rs_info(Index n) {
  RsInfoPtr rs(allocate_zeroed<rs_info>());
  for (bitvec** const set : {&rs->col_mask, &rs->row_mask}) *set = new_bitvec(n).release();
  for (::perm** const list : {&rs->col_map, &rs->row_lst, &rs->row_map}) *list = new_perm(n).release();
  return rs;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

lsqr_param* lsqr_init(lsqr_param** param, lsqr_output** output) {
  *output = nullptr;
  return *param = hand_over([&] {
    auto defaults = new_record<lsqr_param, Free>(Lsqr().param);
    defaults->show = 1;
    *output = allocate_zeroed<lsqr_output>();
    return defaults;
  });
}

void lsqr_free(lsqr_param* param, lsqr_output* output) {
  if (output) vec_release(output->var);
  std::free(output);
  std::free(param);
}

void lsqr(const smat* A, int trans, vec* x, const vec* b, const lsqr_param* param, lsqr_output* output) {
  or_abort([&] { run_entry(*A, trans, *x, *b, *param, *output); });
}

void lsqr_rs(const smat* A, int trans, vec* x, const vec* b, const lsqr_param* param, lsqr_output* output,
             const rs_info* rs) {
  TESSOLV_REQUIRE(source, (int)rs->row_lst->n == b->n);
  TESSOLV_REQUIRE(source, rs->col_cnt == x->n);
  or_abort([&] { run_entry(*A, trans, *x, *b, *param, *output, *rs); });
}

vec* smat_gemv_rs(double alpha, const smat* A, const vec* x, double beta, vec* y, const rs_info* rs) {
  TESSOLV_REQUIRE(source, A != NULL);
  TESSOLV_REQUIRE(source, x != NULL);
  TESSOLV_REQUIRE(source, rs->col_cnt == x->n);
  if (y) TESSOLV_REQUIRE(source, (int)rs->row_lst->n == y->n);
  TESSOLV_REQUIRE(source, !A->sym);
  return into(y, static_cast<Index>(rs->row_lst->n), false,
              [&](vec& result) { Submatrix{*A, *rs}.multiply(alpha, values(*x), beta, values(result)); });
}

vec* smat_gemv_trans_rs(double alpha, const smat* A, const vec* x, double beta, vec* y, const rs_info* rs) {
  TESSOLV_REQUIRE(source, A != NULL);
  TESSOLV_REQUIRE(source, x != NULL);
  TESSOLV_REQUIRE(source, !A->sym);
  if (y) TESSOLV_REQUIRE(source, rs->col_cnt == y->n);
  TESSOLV_REQUIRE(source, (int)rs->row_lst->n == x->n);
  return into(y, rs->col_cnt, false,
              [&](vec& result) { Submatrix{*A, *rs}.multiply_transposed(alpha, values(*x), beta, values(result)); });
}

rs_info* rs_info_new(int n) {
  return hand_over([&] { return make_rs_info(n); });
}

int rs_info_setup(rs_info*) { return 1; }

void rs_info_free(rs_info* rs) {
  if (!rs) return;
  for (bitvec* const set : {rs->col_mask, rs->row_mask}) free_record(set);
  for (::perm* const list : {rs->col_map, rs->row_lst, rs->row_map}) free_record(list);
  std::free(rs);
}
