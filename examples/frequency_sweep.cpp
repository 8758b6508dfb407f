// The response of a damped membrane to a point force, at one frequency after another. The complex symmetric matrices
// K − (ω² + iωc)·I share a pattern, so they are analysed once and factorized often.
#include <tessolv.h>

#include <array>
#include <complex>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using Complex = std::complex<double>;

// The upper triangle of the five-point stencil, counted from 1.
struct Membrane {
  int n;
  std::vector<int> ia{1}, ja;
  std::vector<Complex> a;

  explicit Membrane(int side) : n(side * side) {
    for (int i = 1; i <= n; ++i) {
      ja.push_back(i);
      if (i % side != 0) ja.push_back(i + 1);
      if (i + side <= n) ja.push_back(i + side);
      ia.push_back(static_cast<int>(ja.size()) + 1);
    }
    a.assign(ja.size(), -1.0);
    set_frequency(0);
  }

  void set_frequency(double omega) {
    for (int i = 0; i < n; ++i) a[ia[i] - 1] = {4 - omega * omega, -0.05 * omega};
  }

  double residual(const std::vector<Complex>& x, std::vector<Complex> r) const {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      for (int k = ia[i] - 1; k < ia[i + 1] - 1; ++k) {
        r[i] -= a[k] * x[ja[k] - 1];
        if (ja[k] - 1 != i) r[ja[k] - 1] -= a[k] * x[i];
      }
      sum += std::norm(r[i]);
    }
    return std::sqrt(sum);
  }
};

// Owns a handle, and turns errors into exceptions.
class Solver {
 public:
  explicit Solver(const Membrane& matrix) : matrix_(matrix) { tessolvinit_(handle_.data(), &type, iparam_.data()); }
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
  ~Solver() { call(-1, nullptr, nullptr); }

  void run(int phase, Complex* b = nullptr, Complex* x = nullptr) {
    if (const int error = call(phase, b, x)) throw std::runtime_error("tessolv error " + std::to_string(error));
  }

 private:
  static constexpr int type = 6, one = 1, silent = 0;

  int call(int phase, Complex* b, Complex* x) {
    int error = 0;
    tessolv_(handle_.data(), &one, &one, &type, &phase, &matrix_.n, matrix_.a.data(), matrix_.ia.data(),
             matrix_.ja.data(), nullptr, &one, iparam_.data(), &silent, b, x, &error);
    return error;
  }

  const Membrane& matrix_;
  std::array<void*, 64> handle_{};
  std::array<int, 64> iparam_{};  // iparam(3) = 0: all cores
};

int main() try {
  Membrane membrane(101);
  std::vector<Complex> force(membrane.n), response(membrane.n);
  const int centre = membrane.n / 2;
  force[centre] = 1;

  Solver solver(membrane);
  solver.run(11);
  for (const double omega : {0.1, 0.2, 0.4, 0.8}) {
    membrane.set_frequency(omega);
    solver.run(23, force.data(), response.data());
    const double residual = membrane.residual(response, force);
    std::printf("omega %.1f: amplitude %.4f, residual %.1e\n", omega, std::abs(response[centre]), residual);
    if (!(residual < 1e-12)) return 1;
  }
} catch (const std::exception& failure) {
  std::fprintf(stderr, "%s\n", failure.what());
  return 1;
}
