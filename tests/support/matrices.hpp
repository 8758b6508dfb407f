// Matrices for the tests and the benchmark, with a product that shares no code with the library.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "sparse/input_matrix.hpp"

namespace tessolv::test {

inline constexpr std::array all_types{1, 2, -2, 3, 4, -4, 6, 11, 13};

using Values = std::vector<Complex>;  // real data is held with zero imaginary parts

struct Triplet {
  Index row, column;  // from 0
  Complex value;
};

// A matrix in the caller's form: rows ascending, indices from 1, and for the symmetric types the upper triangle.
struct Matrix {
  int type = 0;
  Index n = 0;
  std::vector<Index> ia, ja;
  std::vector<double> a;  // pairs for the complex types

  // Sums repeated triplets, and leaves out those below the diagonal of a stored triangle.
  Matrix(int type, Index n, std::vector<Triplet> triplets);
  // The nonzeros of a dense matrix and, unless the type is unsymmetric, its diagonal.
  static Matrix dense(int type, const std::vector<Values>& rows);

  bool complex() const { return has_complex_values(MatrixType{type}); }
  InputMatrix input() const { return {MatrixType{type}, {n, n, ia.data(), ja.data(), 1}, a.data()}; }
  // Every entry, the mirror images of a stored triangle included.
  std::vector<Triplet> triplets() const;

  // A·X or Aᵀ·X for any number of columns.
  Values times(const Values& x, bool transposed = false) const;
  // The largest ‖b − A·x‖∞ / (‖A‖∞·‖x‖∞ + ‖b‖∞) over the columns; infinite if x is not finite.
  double backward_error(const Values& x, const Values& b, bool transposed = false) const;
};

struct Graph {
  Index n = 0;
  std::vector<std::pair<Index, Index>> edges;  // each once
};

// Points joined to their neighbours along the axes; the unknowns of a point and of two neighbours are all coupled.
Graph grid(Index nx, Index ny = 1, Index nz = 1, Index unknowns = 1);
Graph random_graph(Index n, double average_degree, unsigned seed);

// `diagonal` on the diagonal and −1 on every edge: 4 on a plane grid gives the five-point Laplacian.
Matrix stencil(int type, const Graph& graph, Complex diagonal);
// Random values with a dominant diagonal, of mixed sign in the indefinite types.
Matrix random_matrix(int type, const Graph& graph, unsigned seed = 1);
Values random_values(Offset count, bool complex, unsigned seed = 1);

std::vector<double> to_doubles(const Values& values, bool complex);
Values from_doubles(const std::vector<double>& doubles, bool complex);
// The largest |x − y|; infinite if the lengths differ or a difference is not finite.
double distance(const Values& x, const Values& y);

}  // namespace tessolv::test
