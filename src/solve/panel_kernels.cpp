// A complex product is formed from real ones: a·x = Re a·x + i·(Im a·x), with x a vector of (re, im) pairs. The two
// halves are summed apart and joined at the end, so the inner loops shuffle nothing.
#include "solve/panel_kernels.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace tessolv {
namespace {

// Kernels for the dense blocks and small triangles of a sweep, in two families: one multiplies
// into a single right-hand side, the other into whole rows of them. Both cut a block into pieces
// of constant size, so that the inner loops unroll and their sums can stay in registers. Push
// reads the block's own unknowns and subtracts from scattered rows; pull reads the scattered rows
// and subtracts from the block's own; substitution solves the triangle between them. Entries binds
// a family to a scalar type and fills the table of function pointers for a SIMD level.
template <class T>
constexpr int parts = is_complex<T> ? 2 : 1;

template <class T>
auto* reals(T* values) {
  return reinterpret_cast<std::conditional_t<std::is_const_v<T>, const RealOf<T>, RealOf<T>>*>(values);
}

// Calls body with min(size, most) as a constant; size ≥ 1.
template <int most, class Body>
TESSOLV_INLINE void with_size(Index size, Body&& body) {
  // The recursion counts down from most until the constant fits: size 5 with most 8 tries 8, 7 and
  // 6 and calls body with 5, while size 20 calls it with 8 at once. Size 0 would still end at 1
  // and run body, hence the precondition.
  if constexpr (most > 1)
    if (size < most) return with_size<most - 1>(size, body);
  body(std::integral_constant<int, most>{});
}

// p := p + sign·i·q
template <class Vector, class Real, int... lane>
TESSOLV_INLINE void join(Vector& p, const Vector& q, Real sign, std::integer_sequence<int, lane...>) {
  // Swapping each pair and negating its first lane multiplies by i: q = (3, 4) adds (−4, 3) for
  // sign 1. The factor need not be ±1; scale passes an imaginary part here.
  p += Vector{q[lane ^ 1]...} * Vector{(lane % 2 ? sign : -sign)...};
}

// One right-hand side: bound by memory. The vectors run down a group of columns while the next group is fetched.
template <class T, int bytes>
struct OneSide {
  using Real = RealOf<T>;
  using L = Lanes<Real, std::min(bytes, 32)>;  // longer vectors only leave longer remainders
  using Vector = typename L::Vector;
  static constexpr int step = L::count / parts<T>, group = PanelKernels<T>::group;
  static constexpr auto lanes = std::make_integer_sequence<int, L::count>{};

  template <int width>
  TESSOLV_INLINE static void push_group(const T* a, Offset stride, Index height, const Index* rows, const T* own,
                                        T* x) {
    // A local copy of the block's unknowns, so that the stores to x below cannot force them to be
    // loaded again.
    T factor[width];
    TESSOLV_UNROLL
    for (int j = 0; j < width; ++j) factor[j] = own[j];
    Index i = 0;
    for (; i + step <= height; i += step) {
      Vector sum[parts<T>] = {};
      TESSOLV_UNROLL
      for (int j = 0; j < width; ++j) {
        Vector column;
        L::load(column, reals(a + j * stride + i));
        // The same rows of the column one whole group to the right, which the next call reads.
        prefetch(a + j * stride + i, group * stride);
        sum[0] += column * std::real(factor[j]);
        if constexpr (is_complex<T>) sum[1] += column * std::imag(factor[j]);
      }
      // Until here sum[0] holds Σ a·Re x and sum[1] holds Σ a·Im x; joining once per step, not
      // once per column, keeps shuffles out of the inner loop.
      if constexpr (is_complex<T>) join(sum[0], sum[1], Real{1}, lanes);
      TESSOLV_UNROLL
      for (int k = 0; k < step; ++k) {
        if constexpr (is_complex<T>) {
          x[rows[i + k]] -= T(sum[0][2 * k], sum[0][2 * k + 1]);
        } else {
          x[rows[i + k]] -= sum[0][k];
        }
      }
    }
    // The rows that fill no vector: with step 4 and height 10, the vectors take rows 0 to 7 and
    // this loop takes 8 and 9.
    for (; i < height; ++i) {
      T sum{};
      TESSOLV_UNROLL
      for (int j = 0; j < width; ++j) sum += a[j * stride + i] * factor[j];
      x[rows[i]] -= sum;
    }
  }

  // The sum of the lanes of p + i·q, or of conj(p) + i·conj(q).
  TESSOLV_INLINE static T total(Vector (&sum)[parts<T>], bool conjugate) {
    // conj(p) + i·conj(q) is the conjugate of p − i·q, so the sign is turned here and the
    // imaginary part below. With p = (1, 2) and q = (3, 4), p − i·q = (5, −1), and the result is
    // (5, 1).
    if constexpr (is_complex<T>) join(sum[0], sum[1], Real{conjugate ? -1.0 : 1.0}, lanes);
    Real part[parts<T>] = {};
    TESSOLV_UNROLL
    for (int lane = 0; lane < L::count; ++lane) part[lane % parts<T>] += sum[0][lane];
    if constexpr (is_complex<T>) {
      return {part[0], conjugate ? -part[1] : part[1]};
    } else {
      return part[0];
    }
  }

  template <int width, int... lane>
  TESSOLV_INLINE static void pull_group(const T* a, Offset stride, Index height, const Index* rows, T* own, const T* x,
                                        bool conjugate, std::integer_sequence<int, lane...>) {
    Vector sum[width][parts<T>] = {};
    Index i = 0;
    for (; i + step <= height; i += step) {
      // For complex values, both lanes of a pair get the same part of x, so that multiplying by a
      // column scales its (re, im) pairs by a real number.
      const Vector re{std::real(x[rows[i + lane / parts<T>]])...}, im{std::imag(x[rows[i + lane / parts<T>]])...};
      TESSOLV_UNROLL
      for (int j = 0; j < width; ++j) {
        Vector column;
        L::load(column, reals(a + j * stride + i));
        // Backwards by a group, since run takes the groups from right to left.
        prefetch(a + j * stride + i, -group * stride);
        sum[j][0] += column * re;
        if constexpr (is_complex<T>) sum[j][1] += column * im;
      }
    }
    T result[width];
    TESSOLV_UNROLL
    for (int j = 0; j < width; ++j) result[j] = total(sum[j], conjugate);
    for (; i < height; ++i) {
      const T known = x[rows[i]];
      TESSOLV_UNROLL
      for (int j = 0; j < width; ++j) result[j] += (conjugate ? conj_if(a[j * stride + i]) : a[j * stride + i]) * known;
    }
    TESSOLV_UNROLL
    for (int j = 0; j < width; ++j) own[j] -= result[j];
  }

  TESSOLV_INLINE static void run(const DenseView<const T>& a, const Index* rows, Index first, Sides<T> x) {
    for (Index j = 0; j < a.columns; j += group) {
      with_size<group>(a.columns - j, [&](auto width) TESSOLV_INLINE_LAMBDA {
        push_group<width>(&a(0, j), a.stride, a.rows, rows, x.data + first + j, x.data);
      });
    }
  }

  // From right to left, as the backward sweep goes through memory.
  TESSOLV_INLINE static void run(const DenseView<const T>& a, const Index* rows, Index first, Sides<T> x,
                                 bool conjugate) {
    // The narrow group, if there is one, comes last and at the left: 10 columns in groups of 4 are
    // taken as 6 to 9, 2 to 5, then 0 and 1.
    for (Index end = a.columns; end > 0; end -= group) {
      with_size<group>(end, [&](auto width) TESSOLV_INLINE_LAMBDA {
        const Index j = end - width;
        pull_group<width>(&a(0, j), a.stride, a.rows, rows, x.data + first + j, x.data, conjugate, lanes);
      });
    }
  }

  TESSOLV_INLINE static void run(const SmallTriangle<T>& t, Sides<T> x) {
    // The order must lie between 1 and group: a larger one would be cut to group and leave the
    // last unknowns unsolved.
    with_size<group>(t.order, [&](auto order) TESSOLV_INLINE_LAMBDA {
      const auto entry = [&](int i, int j) TESSOLV_INLINE_LAMBDA {
        const T value = t.first[i * t.down + j * t.across];
        return t.conjugate ? conj_if(value) : value;
      };
      T unknown[group];
      TESSOLV_UNROLL
      for (int i = 0; i < order.value; ++i) {
        T& side = x.data[t.row + i * t.direction];
        T value = side;
        TESSOLV_UNROLL
        for (int j = 0; j < i; ++j) value -= entry(i, j) * unknown[j];
        // With unit set, the stored diagonal is not read, so it may hold something else.
        side = unknown[i] = t.unit ? value : divide(value, entry(i, i));
      }
    });
  }
};

// Many right-hand sides: bound by arithmetic. The vectors run along their rows, and the factor is read entry by entry.
template <class T, int bytes>
struct ManySides {
  using Real = RealOf<T>;
  using L = Lanes<Real, bytes>;
  using Vector = typename L::Vector;
  // A tile of 6 × 4 vectors fits 32 registers, one of 6 × 2 fits 16.
  static constexpr int tile_rows = 6 / parts<T>, tile_vectors = bytes == 64 ? 4 : 2;
  static constexpr Index pull_depth = 256;  // the gathered rows then stay in cache from tile to tile
  static constexpr auto lanes = std::make_integer_sequence<int, L::count>{};

  // A matrix whose entry (i, k) is at first[i·down + k·across].
  struct Operand {
    const T* first;
    // Push steps down by 1 and across by the stride; pull exchanges the two, and so multiplies by
    // the transpose through the same tile.
    Offset down, across;
    Index depth;
    bool conjugate;
  };

  // target(i) −= Σ A(i, k)·source(k) on `vectors` vectors from the real `at` of each row. fetch(k) prepares for later
  // tiles.
  template <int height, int vectors>
  TESSOLV_INLINE static void tile(const Operand& a, Index at, auto target, auto source, auto fetch) {
    // A complex row of A has two rows of sums, one for the real parts of its entries and one for
    // the imaginary parts.
    Vector sum[height * parts<T>][vectors] = {};
    const T* column = a.first;
    for (Index k = 0; k < a.depth; ++k, column += a.across) {
      Vector known[vectors];
      const Real* const row = reals(source(k)) + at;
      TESSOLV_UNROLL
      for (int v = 0; v < vectors; ++v) L::load(known[v], row + v * L::count);
      fetch(k);
      TESSOLV_UNROLL
      for (int i = 0; i < height * parts<T>; ++i) {
        // For complex values, i = 5 is the imaginary part of the entry in row 2.
        const Real entry = reals(column + i / parts<T> * a.down)[i % parts<T>];
        TESSOLV_UNROLL
        for (int v = 0; v < vectors; ++v) sum[i][v] += known[v] * entry;
      }
    }
    TESSOLV_UNROLL
    for (int i = 0; i < height; ++i) {
      Real* const row = reals(target(i)) + at;
      TESSOLV_UNROLL
      for (int v = 0; v < vectors; ++v) {
        Vector value, &product = sum[i * parts<T>][v];
        // Here the parts of A were split, not those of x, and conj(a)·x = Re a·x − i·Im a·x, so a
        // change of sign is all that conjugation needs.
        if constexpr (is_complex<T>) join(product, sum[2 * i + 1][v], Real{a.conjugate ? -1.0 : 1.0}, lanes);
        L::load(value, row + v * L::count);
        L::store(value - product, row + v * L::count);
      }
    }
  }

  // The same on whole rows of `count` values.
  template <int height>
  TESSOLV_INLINE static void tiles(const Operand& a, Index count, auto target, auto source, auto fetch) {
    const Index length = count * parts<T>;
    // Rows fill whole cache lines, at most four of them, so 64-byte vectors cover a row in one
    // tile: 24 doubles make 3 vectors. Shorter vectors take two at a time, 24 doubles in 32-byte
    // vectors going at 0, 8 and 16. Neither way handles a remainder, and a count that breaks the
    // rule would be left partly undone or overrun.
    if constexpr (bytes == 64) {
      with_size<tile_vectors>(length / L::count, [&](auto vectors) TESSOLV_INLINE_LAMBDA {
        tile<height, vectors>(a, 0, target, source, fetch);
      });
    } else {
      for (Index at = 0; at < length; at += tile_vectors * L::count)
        tile<height, tile_vectors>(a, at, target, source, fetch);
    }
  }

  TESSOLV_INLINE static void run(const DenseView<const T>& a, const Index* rows, Index first, Sides<T> x) {
    // Three cache lines further down each column: 24 rows for doubles, which is four tiles ahead.
    constexpr Offset ahead = 3 * Sides<T>::per_line;
    for (Index i = 0; i < a.rows; i += tile_rows) {
      const Operand operand{&a(i, 0), 1, a.stride, a.columns, false};
      with_size<tile_rows>(a.rows - i, [&](auto height) TESSOLV_INLINE_LAMBDA {
        tiles<height>(
            operand, x.count, [=](int r) { return x.row(rows[i + r]); }, [=](Index k) { return x.row(first + k); },
            [=](Index k) TESSOLV_INLINE_LAMBDA { prefetch(operand.first + k * operand.across, ahead); });
      });
    }
  }

  TESSOLV_INLINE static void run(const DenseView<const T>& a, const Index* rows, Index first, Sides<T> x,
                                 bool conjugate) {
    // Each block of rows subtracts its own part of the sum from the targets, so splitting does not
    // change what is computed apart from rounding. 600 rows go as 256, 256 and 88.
    for (Index i = 0; i < a.rows; i += pull_depth) {
      for (Index j = 0; j < a.columns; j += tile_rows) {
        const Operand operand{&a(i, j), a.stride, 1, std::min(pull_depth, a.rows - i), conjugate};
        with_size<tile_rows>(a.columns - j, [&](auto height) TESSOLV_INLINE_LAMBDA {
          tiles<height>(
              operand, x.count, [=](int r) { return x.row(first + j + r); },
              [=](Index k) { return x.row(rows[i + k]); },
              [=](Index k) TESSOLV_INLINE_LAMBDA {
                // A cache line holds per_line entries of a column, so one fetch per k is enough to
                // cover per_line columns: for doubles, eight successive k fetch from the eight
                // columns that follow this tile.
                prefetch(operand.first + k, (tile_rows + k % Sides<T>::per_line) * operand.down);
              });
        });
      }
    }
  }

  TESSOLV_INLINE static void run(const SmallTriangle<T>& t, Sides<T> x) {
    const auto unknown = [&](Index i) { return x.row(t.row + i * t.direction); };
    for (Index i = 0; i < t.order; ++i) {
      T* const row = unknown(i);
      // Row i of the triangle left of its diagonal. Its sources are the i unknowns already solved,
      // so each row must be finished, division included, before the next begins.
      const Operand left{t.first + i * t.down, 0, t.across, i, t.conjugate};
      if (i > 0) tiles<1>(left, x.count, [=](int) { return row; }, unknown, [](Index) {});
      if (t.unit) continue;
      const T diagonal = left.first[i * t.across], pivot = t.conjugate ? conj_if(diagonal) : diagonal;
      // One division and a row of products where the reciprocal will do; otherwise the pivot goes
      // to Divisor, which handles the row's values itself.
      if (reciprocal_is_safe(pivot)) {  // Divisor's rule, with the products in vectors
        scale(row, x.count, divide(T{1}, pivot));
      } else {
        Divisor(pivot).divide_each(std::span(row, static_cast<std::size_t>(x.count)));
      }
    }
  }

  TESSOLV_INLINE static void scale(T* row, Index count, T factor) {
    // Whole vectors are loaded and stored, so a row that did not fill them would have its
    // neighbour scaled too.
    for (Index at = 0; at < count * parts<T>; at += L::count) {
      Vector value;
      L::load(value, reals(row) + at);
      Vector product = value * std::real(factor);
      // value must still be the unscaled row here, which is why the product has a vector of its
      // own.
      if constexpr (is_complex<T>) join(product, value, std::imag(factor), lanes);
      L::store(product, reals(row) + at);
    }
  }
};

template <class T, template <class, int> class Family>
struct Entries {
  // With T fixed, only the vector length is left open, as SimdEntries expects of its first
  // argument. The overloads of run are told apart by their parameters, which are those of Push,
  // Pull and Substitute.
  template <int bytes>
  using Kernel = Family<T, bytes>;
  using K = PanelKernels<T>;

  static K of(Simd simd) {
    return {SimdEntries<Kernel, typename K::Push>::of(simd), SimdEntries<Kernel, typename K::Pull>::of(simd),
            SimdEntries<Kernel, typename K::Substitute>::of(simd)};
  }
};

}  // namespace

template <class T>
PanelKernels<T> PanelKernels<T>::for_one_side(Simd simd) {
  // OneSide uses no vectors longer than 32 bytes, so a higher level would bring it no longer ones.
  return Entries<T, OneSide>::of(std::min(simd, Simd::avx2));
}

template <class T>
PanelKernels<T> PanelKernels<T>::for_many_sides(Simd simd) {
  return Entries<T, ManySides>::of(simd);
}

// The members are defined in this source file, so a further scalar type needs a line here to link.
template struct PanelKernels<float>;
template struct PanelKernels<double>;
template struct PanelKernels<Complex>;

}  // namespace tessolv
