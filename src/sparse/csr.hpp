// Read-only views of a matrix in compressed rows. The arrays may count from 0 or, as a caller's do, from 1;
// what a view returns always counts from 0, so nobody has to shift the caller's arrays.
#pragma once

#include <span>
#include <vector>

#include "base/scalar.hpp"

namespace tessolv {

struct PatternView {
  Index rows = 0, columns = 0;
  const Index* ia = nullptr;  // rows + 1 starts
  const Index* ja = nullptr;
  Index base = 0;

  Index entries() const { return ia[rows] - base; }
  // The entries of row i are begin(i) ≤ k < end(i).
  Index begin(Index i) const { return ia[i] - base; }
  Index end(Index i) const { return ia[i + 1] - base; }
  Index length(Index i) const { return ia[i + 1] - ia[i]; }
  Index column(Index k) const { return ja[k] - base; }
};

template <class T>
struct CsrView : PatternView {
  const T* a = nullptr;
};

// A pattern that owns its arrays, counted from 0. As a graph, it lists each edge under both ends and has no loops.
struct Pattern {
  std::vector<Index> ia{0}, ja;

  Index rows() const { return static_cast<Index>(ia.size()) - 1; }
  std::span<const Index> row(Index i) const { return {ja.data() + ia[i], ja.data() + ia[i + 1]}; }
  PatternView view() const { return {rows(), rows(), ia.data(), ja.data()}; }
};

}  // namespace tessolv
