// A libFuzzer target. Its input describes a small system, sound or damaged, and a sequence of calls of tessolv_ on one
// handle. Crashes, leaks, hangs and exits are left to libFuzzer and the sanitizers; this file looks for writes to the
// caller's input, and for wrong answers that are reported as success.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <span>

#include "base/failure.hpp"
#include "support/solver.hpp"

namespace tessolv::test {
namespace {

constexpr int most_calls = 12;
constexpr int most_steps = 200;  // of an iteration: a caller who asks for billions is not the victim of a hang

constexpr std::array phases{13, 11, 12, 22, 23, 33, 22, 23, 33, 0, -1};
constexpr std::array settings{1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 18, 19, 20, 21, 24,
                              25, 26, 28, 29, 30, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49};
constexpr std::array<double, 16> awkward_values{0,      1,     -1,     2,       0.5, -0.0,     1e-9,      1e9,
                                                1e-160, 1e160, 5e-324, 1.7e308, NAN, INFINITY, -INFINITY, 1e-40};

// The input, read as a series of decisions. Past its end every byte is 0, which is always the plainest choice.
class Choices {
 public:
  explicit Choices(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool exhausted() const { return bytes_.empty(); }
  int byte() {
    if (exhausted()) return 0;
    return std::exchange(bytes_, bytes_.subspan(1)).front();
  }
  int below(int limit) {
    const int low = byte();
    return (limit <= 256 ? low : low + 256 * byte()) % limit;
  }
  bool one_in(int times) { return below(times) == times - 1; }
  auto among(const auto& options) { return options[below(static_cast<int>(std::size(options)))]; }

  // Mostly one of the small numbers that mean something.
  int integer() {
    const int choice = byte();
    if (choice < 160) return choice % 8;
    if (choice < 200) return -(choice % 16);
    if (choice < 248) return static_cast<std::int8_t>(byte());
    return std::array{INT_MIN, INT_MIN + 1, -65536, -400, 400, 65536, INT_MAX - 1, INT_MAX}[choice % 8];
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

void require(bool holds, const char* otherwise) {
  if (holds) return;
  std::fprintf(stderr, "solver_fuzzer: %s\n", otherwise);
  std::abort();
}

template <class T>
bool same_bits(const std::vector<T>& x, const std::vector<T>& y) {
  return std::ranges::equal(std::as_bytes(std::span(x)), std::as_bytes(std::span(y)));
}

// Mostly tiny; now and then large enough to be dissected.
Graph choose_graph(Choices& choose) {
  if (choose.one_in(16)) {
    const std::array sides{1 + choose.below(12), 1 + choose.below(12)};
    return grid(sides[0], sides[1], 1, 1 + choose.below(2));
  }
  const Index n = 1 + choose.below(choose.one_in(16) ? 160 : 24);
  const int degree = choose.below(8);
  return random_graph(n, degree, choose.byte());
}

// Matrices of one pattern. Their rows are those of a diagonally dominant matrix, in the unsymmetric types rotated.
struct Family {
  int type;
  Graph graph;
  Index rotation;
  double scale;

  explicit Family(Choices& choose)
      : type(choose.among(all_types)),
        graph(choose_graph(choose)),
        rotation(is_unsymmetric(MatrixType{type}) && choose.one_in(2) ? choose.below(graph.n) : 0),
        scale(std::ldexp(1.0, static_cast<std::int8_t>(choose.byte()) / 4)) {}

  Matrix member(unsigned seed) const {
    std::vector<Triplet> triplets = random_matrix(type, graph, seed).triplets();
    for (Triplet& entry : triplets) entry = {(entry.row + rotation) % graph.n, entry.column, entry.value * scale};
    return {type, graph.n, std::move(triplets)};
  }
};

class Caller {
 public:
  explicit Caller(Choices& choose) : choose_(choose), family_(choose), solver_(family_.member(0)) {
    solver_.max_fac_store = 1 + choose_.below(3);
    solver_.iparam(49) = choose_.one_in(4);
    if (choose_.one_in(8)) damage_pattern();
    while (choose_.one_in(4)) std::swap(any_of(solver_.perm), any_of(solver_.perm));
  }

  void make_calls() {
    for (int call = 0; call < most_calls && (call == 0 || !choose_.exhausted()); ++call) {
      const int ido = choose_.one_in(32) ? choose_.integer() : choose_.among(phases);
      for (int changes = choose_.below(8); changes > 0; --changes) change_something();
      run(ido);
    }
  }

 private:
  template <class T>
  T& any_of(std::vector<T>& all) {
    return all[choose_.below(static_cast<int>(all.size()))];
  }

  // Only before the first call, since later phases may trust the pattern. The arrays keep the length that ia claims.
  void damage_pattern() {
    Matrix& a = solver_.matrix;
    const auto entries = static_cast<Index>(a.ja.size());
    do {
      const int value = choose_.integer();
      any_of(choose_.one_in(3) ? a.ia : a.ja) = value;
    } while (choose_.one_in(2));
    a.ia.back() = std::min(a.ia.back(), entries + 1);
    a.ja.resize(std::max(a.ia.back(), 1) - 1);
    a.ja.shrink_to_fit();
    distrust();
  }

  void change_something() {
    switch (choose_.below(16)) {
      case 8: solver_.matrix_number = choose_.one_in(8) ? choose_.integer() : 1 + choose_.below(3); break;
      case 9: solver_.message_level = choose_.integer(); break;
      case 10: columns_ = choose_.one_in(8) ? choose_.below(40) - 2 : 1 + choose_.below(4); break;
      case 11: renew_values(); break;
      case 12: spoil_values(); break;
      case 13: spoil_argument(); break;
      default: change_setting();
    }
  }

  void change_setting() {
    const int entry = choose_.among(settings), value = choose_.integer();
    solver_.iparam(entry) = entry == 8 || entry == 43 ? std::clamp(value, -most_steps, most_steps) : value;
  }

  void renew_values() {
    solver_.matrix.a = family_.member(choose_.byte()).a;
    current_factors_.clear();
  }

  void spoil_values() {
    Matrix& a = solver_.matrix;
    const int stride = 1 + choose_.below(32);
    const double value = choose_.among(awkward_values);
    for (std::size_t k = choose_.byte(); k < a.a.size(); k += stride * stride) a.a[k] = value;
    distrust();
  }

  // The arrays stay long enough for whatever the arguments now say.
  void spoil_argument() {
    const int choice = choose_.below(5), value = choose_.integer();
    Matrix& a = solver_.matrix;
    if (choice == 0) solver_.max_fac_store = value;
    if (choice == 1) any_of(solver_.perm) = value;
    if (choice == 2 && (value <= 0 || value == family_.graph.n)) a.n = value;
    if (choice == 3 && (!has_complex_values(MatrixType{value}) || has_complex_values(MatrixType{family_.type})))
      a.type = value;
    if (choice == 4) rhs_scale_ = awkward_values[static_cast<unsigned>(value) % awkward_values.size()];
    if (a.type != family_.type || rhs_scale_ != 1) distrust();
  }

  void set_right_hand_sides() {
    const bool complex = has_complex_values(MatrixType{family_.type});
    solver_.nb = columns_;
    solver_.b = to_doubles(random_values(Offset{family_.graph.n} * std::max(columns_, 0), complex), complex);
    for (double& value : solver_.b) value *= rhs_scale_;
    solver_.x = std::vector<double>(solver_.b.size(), NAN);
  }

  void run(int ido) {
    set_right_hand_sides();
    const Matrix a = solver_.matrix;
    const std::vector<Index> perm = solver_.perm;
    const std::vector<double> b = solver_.b;
    const int error = solver_.run(ido);

    const Matrix& after = solver_.matrix;
    require(a.ia == after.ia && a.ja == after.ja && same_bits(a.a, after.a), "the matrix was written to");
    require(solver_.iparam(5) < 0 || perm == solver_.perm, "perm was written to");
    require(solver_.iparam(6) == 1 || same_bits(b, solver_.b), "b was written to");
    const bool may_name_a_row = std::ssize(a.ja) == a.n;  // the diagonal shortcut's −5 is a zero in row 5
    require(error != static_cast<int>(Error::internal) || may_name_a_row, "internal error");
    if (ido < 11 || ido > 33) return;
    allow_for_settings(ido);
    if (error != 0) return;
    if (ido < 20) current_factors_.clear();
    if (ido % 10 >= 2 && ido < 30 && solver_.iparam(4) == 0 && solver_.iparam(49) != 1)
      current_factors_.insert(solver_.matrix_number);
    if (ido % 10 == 3) check_solution(b);
  }

  // What a call has asked for may live on in the handle, so the tolerance only ever grows.
  void allow_for_settings(int ido) {
    const auto allow = [&](double error) { tolerance_ = std::max(tolerance_, error); };
    const int digits = std::abs(solver_.iparam(4) / 10);
    if (solver_.iparam(29) != 0) allow(1e-4);
    if (solver_.iparam(4) != 0 && digits > 0) allow(std::pow(10.0, 2 - digits));
    if (solver_.iparam(49) == 1) allow(solver_.iparam(46) == 0 ? 1e-5 : 10 * std::pow(10.0, solver_.iparam(46)));
    if (solver_.iparam(49) != 1 && solver_.iparam(14) > 0) distrust();
    if (ido < 20 && family_.rotation != 0 && solver_.iparam(13) <= 0) distrust();
  }

  void check_solution(const std::vector<double>& b) {
    const bool iterative = solver_.iparam(49) == 1;
    if (tolerance_ >= 1 || solver_.nb <= 0 || solver_.matrix.n <= 0 || solver_.iparam(26) > 0) return;
    if (!iterative && !current_factors_.contains(solver_.matrix_number)) return;
    const Matrix& a = solver_.matrix;
    const bool transposed = !stores_triangle(MatrixType{a.type}) && solver_.iparam(12) != 0 && solver_.iparam(12) != -1;
    require(a.backward_error(solver_.solution(), from_doubles(b, a.complex()), transposed) <= tolerance_,
            "a wrong answer with error 0");
    require(solver_.iparam(6) != 1 || same_bits(solver_.b, solver_.x), "b is not the solution");
  }

  void distrust() { tolerance_ = INFINITY; }

  Choices& choose_;
  const Family family_;
  Solver solver_;
  int columns_ = 1;
  double rhs_scale_ = 1;
  double tolerance_ = 1e-10;       // of the backward error
  std::set<int> current_factors_;  // the matrix numbers that were factorized with the present values
};

}  // namespace
}  // namespace tessolv::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessolv::test::Choices choose({data, size});
  tessolv::test::Caller(choose).make_calls();
  return 0;
}
