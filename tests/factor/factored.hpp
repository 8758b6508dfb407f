// A matrix with its factor, and the product of that factor formed as factor/factor.hpp lays it out.
#pragma once

#include <algorithm>
#include <variant>

#include "factor/factorize.hpp"
#include "support/analyse.hpp"

namespace tessolv::test {

// Which factor to make. The fields are given by position, so asking for single precision means
// naming bunch_kaufman as well, even for a type such as 1.
struct Variant {
  int type;
  bool bunch_kaufman = true, single = false;
};

inline constexpr Variant all_variants[] = {{2},
                                           {4},
                                           {-2},
                                           {-2, false},
                                           {-2, true, true},
                                           {-2, false, true},
                                           {-4},
                                           {-4, false},
                                           {6},
                                           {6, false},
                                           {1},
                                           {1, true, true},
                                           {3},
                                           {11},
                                           {13}};

struct Factored {
  Matrix matrix;
  Analysis analysis;
  Factor factor;

  // The body reads the members and not the parameters, which have been moved from.
  Factored(Matrix a, Analysis symbolic, Variant variant = {}) : matrix(std::move(a)), analysis(std::move(symbolic)) {
    allocate_factor(analysis, FactorKind::of(MatrixType{matrix.type}, variant.bunch_kaufman, variant.single), factor);
  }
  explicit Factored(const Matrix& a, Variant variant = {}) : Factored(a, analyse(a), variant) {}

  // Returns the error code of the library, 0 on success.
  int factorize(FactorOptions options = {}) { return factorize_tessolv_(analysis, matrix.input(), options, factor); }

  // lnz, then unz.
  Values values() const {
    // Whatever type the factor is stored in, its values are widened to Complex, so one product
    // routine serves all variants.
    return std::visit(
        [](const auto& stored) {
          Values all(stored.lnz.begin(), stored.lnz.end());
          all.insert(all.end(), stored.unz.begin(), stored.unz.end());
          return all;
        },
        factor.values);
  }

  // How far the product of the factors is from the scaled and permuted matrix, on a random vector.
  double product_error() const {
    const Index n = analysis.n;
    const Values x = random_values(n, matrix.complex(), 7);
    Values callers_x(n), expected(n);
    // The column scale acts in the order of the factor, before the entry goes to its place in the
    // caller's order.
    for (Index j = 0; j < n; ++j)
      callers_x[analysis.perm[j]] = x[j] * (analysis.scaled() ? analysis.column_scale[j] : 1);
    const Values y = matrix.times(callers_x);
    // Rows go through row_of and not perm, since a row may stand elsewhere than its column.
    for (Index i = 0; i < n; ++i) expected[i] = y[analysis.row_of[i]] * (analysis.scaled() ? analysis.row_scale[i] : 1);
    // The error is relative: the distance from a zero vector is the size of the expected result.
    return distance(times(x), expected) / distance(expected, Values(n));
  }

 private:
  // The sum over the supernodes of [Pᵀ·L11; L21] · D · [U11·Qᵀ, U12] · x, where U = L* in a symmetric factor.
  Values times(const Values& x) const {
    const Supernodes& supernodes = analysis.supernodes;
    const MatrixType type = factor.kind.type;
    const Values all = values();
    const auto mirror = [&](Complex value) { return is_hermitian(type) ? std::conj(value) : value; };
    Values y(x.size());
    for (Index s = 0; s < supernodes.count(); ++s) {
      const Index width = supernodes.width(s), height = supernodes.height(s);
      const DenseView<const Complex> panel(&all[supernodes.xlnz[s]], height, width);
      // Apart from the definite types, L has a unit diagonal that is not stored, because the panel
      // keeps the diagonal of D or of U in its place.
      const auto l = [&](Index i, Index k) { return i == k && !is_definite(type) ? 1.0 : panel(i, k); };
      // A symmetric factor takes U from L. Otherwise the columns within the supernode come from
      // the panel and the rest from unz, which values() puts after lnz, by rows of height - width.
      // With width 2 and height 5, u(1, 3) is at 1·3 + 3 - 2 = 4 from the start of its block.
      const auto u = [&](Index k, Index j) {
        if (stores_triangle(type)) return mirror(l(j, k));
        return j < width ? panel(k, j)
                         : all[supernodes.xlnz.back() + supernodes.xunz[s] + k * (height - width) + j - width];
      };
      const auto pivot = factor.pivots(supernodes, s);
      // The interchanges are applied to copies of the row lists and not to the numbers, so the
      // stored factor is left as it is.
      std::vector<Index> rows(supernodes.rows(s).begin(), supernodes.rows(s).end()), columns = rows;
      for_each_interchange(pivot, [&](Index k, Index p) { std::swap(rows[k], rows[p]); });
      for_each_interchange(stores_triangle(type) ? pivot : factor.colpivots(supernodes, s),
                           [&](Index k, Index p) { std::swap(columns[k], columns[p]); });

      Values t(width);
      for (Index k = 0; k < width; ++k)
        for (Index j = k; j < height; ++j) t[k] += u(k, j) * x[columns[j]];
      for (Index k = 0; k < width && is_indefinite(type); ++k) {
        // Both lines of a 2-by-2 block need the old t[k], which the next line overwrites.
        const Complex first = t[k];
        t[k] *= panel(k, k);
        // A negative pivot marks the first column of a 2-by-2 block. Its off-diagonal entry is
        // stored above the diagonal, at (k, k + 1), and the extra step of k below passes over the
        // second column.
        if (pivot[k] >= 0) continue;
        t[k] += panel(k, k + 1) * t[k + 1];
        t[k + 1] = mirror(panel(k, k + 1)) * first + panel(k + 1, k + 1) * t[k + 1];
        ++k;
      }
      // Supernodes share rows below their diagonal blocks, so their parts are added up in y.
      for (Index k = 0; k < width; ++k)
        for (Index i = k; i < height; ++i) y[rows[i]] += l(i, k) * t[k];
    }
    return y;
  }
};

}  // namespace tessolv::test
