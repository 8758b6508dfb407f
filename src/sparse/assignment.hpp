// Matchings of rows to columns with the largest weight, and the scalings that their duals give: with the weights
// ln|a(i, j)| the product of the matched moduli is largest, and scaled they are 1 while no other exceeds 1.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "sparse/csr.hpp"
#include "sparse/path_search.hpp"

namespace tessolv {

struct WeightGraph : Pattern {
  Index columns = 0;
  std::vector<double> val;

  CsrView<double> view() const { return {{rows(), columns, ia.data(), ja.data()}, val.data()}; }
};

std::vector<double> convert2abs_(std::span<const Complex> values);

// ln|a(i, j)| without the zeros, in both triangles if `upper` says that a symmetric matrix stores only that one.
WeightGraph log_weights(CsrView<double> a, bool upper);

// For a square graph with weights of at most 0. No row's dual falls below −bound. Columns may be left unmatched.
Assignment kuhn_munkres(CsrView<double> weights, double bound);

// Completes a square matching to a permutation: read as a map from index to index it has cycles and chains, and each
// chain is closed into a cycle.
void expand_matching(std::span<Index> match);

// For a graph of any shape, from the column duals given, or from 0 if there are none. A square matching is completed.
// An empty row has the lowest double as its dual.
struct MaximumMatching : Assignment {
  std::vector<Index> stranded;  // the rows left without a column before the completion, ascending
};
MaximumMatching maximum_matching(CsrView<double> weights, std::span<const double> column_duals = {});

// Bounds on the logarithm of a factor: below the first, the product of two factors is a double; below the second, a
// factor is. The second serves where factors are applied one at a time, as r(i)·a(i, j)·c(j) is
// formed as (a(i, j)·c(j))·r(i): its partial product is at most 1/r(i) in magnitude, so that factors are found for
// entries down to the smallest normal double.
inline constexpr double log_of_factor_products = 354.891356446692, log_of_single_factors = 709.782712893384;

struct ScaledMatching {
  std::vector<Index> match;         // the row of each column
  std::vector<double> row, column;  // the logarithms of the factors; 0 for a row without nonzeros
  std::vector<Index> stranded;      // from maximum_matching

  // Falls back to unit factors, and says so, if the logarithm of a factor is not below the bound in magnitude.
  bool drop_extreme_scaling(double largest_log_factor = log_of_factor_products);
  // The factors of 2^−m·A, made those of A: the columns take 2^−m, where the maxima of 2^−m·A's columns put it.
  void take_unit_size(int unit_exponent);
};

// The maximum-product matching of a square matrix by kuhn_munkres, completed to a permutation if the matrix is
// structurally singular. Nothing if a value is not finite.
std::optional<ScaledMatching> mps_tessolv(CsrView<double> a, bool upper);

// The same by maximum_matching, for a matrix of any shape.
ScaledMatching maximum_product_matching(CsrView<double> a, bool upper, std::span<const double> column_duals = {});

bool all_finite(CsrView<double> a);

}  // namespace tessolv
