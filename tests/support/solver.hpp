// A caller of tessolv_: its arguments as members, and a handle that is released at the end.
#pragma once

#include <array>
#include <numeric>
#include <utility>
#include <vector>

#include "support/matrices.hpp"
#include "tessolv.h"

namespace tessolv::test {

using Settings = std::vector<std::pair<int, int>>;  // entries of iparam, counted from 1, and their values

struct Solver {
  Matrix matrix;
  std::array<void*, 64> handle{};
  std::array<int, 64> parameters{};
  std::vector<Index> perm;  // starts as the identity
  std::vector<double> b, x;
  int max_fac_store = 1, matrix_number = 1, nb = 1, message_level = 0;
  // Arrays that run() passes as null, as a caller may.
  struct {
    bool a, ia, ja, perm, b, x;
  } absent{};
  bool x_is_b = false;  // run() passes b's own array as x

  // The defaults of the type on one thread, then the settings.
  explicit Solver(Matrix a, const Settings& settings = {}) : matrix(std::move(a)), perm(matrix.n) {
    tessolvinit_(handle.data(), &matrix.type, parameters.data());
    iparam(3) = 1;
    for (const auto& [entry, value] : settings) iparam(entry) = value;
    std::iota(perm.begin(), perm.end(), 1);
    set_rhs(Values(matrix.n, 1.0));
  }
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
  ~Solver() {
    message_level = 0;
    if (handle != std::array<void*, 64>{}) run(-1);
  }

  int& iparam(int entry) { return parameters[entry - 1]; }

  void set_rhs(const Values& rhs) {
    nb = static_cast<int>(std::ssize(rhs) / matrix.n);
    b = to_doubles(rhs, matrix.complex());
    x.assign(b.size(), 0.0);
  }
  Values rhs() const { return from_doubles(b, matrix.complex()); }
  Values solution() const { return from_doubles(x, matrix.complex()); }
  double backward_error() { return matrix.backward_error(solution(), rhs(), iparam(12) > 0); }

  // Returns the error.
  int run(int ido) {
    int error = 1;
    const auto given = [](bool absent, auto& array) { return absent ? nullptr : array.data(); };
    tessolv_(handle.data(), &max_fac_store, &matrix_number, &matrix.type, &ido, &matrix.n, given(absent.a, matrix.a),
             given(absent.ia, matrix.ia), given(absent.ja, matrix.ja), given(absent.perm, perm), &nb, parameters.data(),
             &message_level, given(absent.b, b), x_is_b ? b.data() : given(absent.x, x), &error);
    return error;
  }
};

}  // namespace tessolv::test
