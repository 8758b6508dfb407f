// The nine matrix types, and what each implies.
#pragma once

namespace tessolv {

enum class MatrixType : int {
  real_structural = 1,
  real_definite = 2,
  real_indefinite = -2,
  complex_structural = 3,
  hermitian_definite = 4,
  hermitian_indefinite = -4,
  complex_symmetric = 6,
  real_unsymmetric = 11,
  complex_unsymmetric = 13,
};

constexpr int number(MatrixType type) { return static_cast<int>(type); }

constexpr bool is_definite(MatrixType type) { return number(type) == 2 || number(type) == 4; }
constexpr bool is_indefinite(MatrixType type) { return number(type) == -2 || number(type) == -4 || number(type) == 6; }
constexpr bool is_structural(MatrixType type) { return number(type) == 1 || number(type) == 3; }
constexpr bool is_unsymmetric(MatrixType type) { return number(type) == 11 || number(type) == 13; }
constexpr bool is_hermitian(MatrixType type) { return number(type) == 4 || number(type) == -4; }

// The caller passes the upper triangle only.
constexpr bool stores_triangle(MatrixType type) { return is_definite(type) || is_indefinite(type); }

constexpr bool has_complex_values(MatrixType type) {
  return is_hermitian(type) || number(type) == 3 || number(type) == 6 || number(type) == 13;
}

// False for a caller's number that names no type.
constexpr bool is_known(MatrixType type) {
  return stores_triangle(type) || is_structural(type) || is_unsymmetric(type);
}

}  // namespace tessolv
