// The update of one strip of a supernode by finished ones: target −= L·B*, spread over the target's rows and columns.
//
// A strip is a range of rows of the target's panel: all of them, its diagonal block, or one band below the block.
// The plan of the factorization (analysis/factor_plan.hpp) cuts a heavy supernode into such bands, and each is a task.
// (The strips of the sweeps, in solve/sweep_plan.cpp, are ranges of rows of a chain instead.)
//
// A source takes part with its rows from the target's first column on. Those that are columns of the target give B
// (the rule's partner: of L, L·D or U12ᵀ), and those inside the strip give L. Here the source has the rows j1, j2, i1
// and i2 there, and the strip holds i1 and i2:
//
//        source                              target
//        +-----+                        j1    j2
//     j1 |  B  |                   +------------------+
//     j2 |     |                   |  diagonal block  |
//        +-----+                   +------------------+
//     i1 |  L  |  ----------->  i1 |   x     x        |  strip
//     i2 |     |                i2 |   x     x        |
//        +-----+                   +------------------+
//
//   so that target(i, j) −= (L·B*)(i, j) at the four places marked. For L·U, the rows of the target's U12ᵀ in the
//   strip lose the same product of the source's U12ᵀ and L.
//
// The product L·B* is dense, and where its entries land in the target is a Spread: a view of the target, the position
// in it of each row of the product, and the matrix column of each column. A spread that is contiguous is subtracted in
// place; a tiny one by indexed loops; any other is formed in a small temporary block and then scattered.
//
// A strip takes its sources in the order of the update lists, in groups that the pattern alone decides, and a group's
// products are added up in that order before they are scattered. With the cut into strips also fixed by the pattern,
// every sum in the factor is formed in the same order, whichever thread and however many threads do the work, and
// the factor comes out the same to the bit.
#pragma once

#include <algorithm>
#include <span>
#include <utility>

#include "base/buffer.hpp"
#include "dense/product.hpp"
#include "factor/panel.hpp"

namespace tessolv {

// Belongs to one thread, whose work areas it owns.
template <class Rule>
class Updater {
  using T = typename Rule::Scalar;

 public:
  // Every row number is below `row_limit`.
  Updater(const Rule& rule, Index row_limit) : rule_(rule), indmap_(row_limit) {}

  // Names the strip that the following updates change.
  void aim_at(const Panel<T>& target, Strip strip) {
    target_ = target;
    strip_ = strip;
    relind_.ensure(strip.end - strip.begin);
    for (Index i = strip.begin; i < strip.end; ++i) indmap_[target.rows[i]] = i;
  }

  // Applies sources whose last `length` rows, those from the target's first column on, are the same. Their products
  // are added up before they are scattered.
  void apply(std::span<const Panel<T>> sources, Index length) {
    const Index* const rows = sources[0].rows + (sources[0].height() - length);
    const Index last_column = target_.rows[target_.width() - 1];
    Index columns = 1;
    while (columns < length && rows[columns] <= last_column) ++columns;

    const Strip part = within_strip(rows, columns, length), head{0, columns};
    if (part.begin == part.end) return;
    const auto in = [length](const Panel<T>& source, Strip strip) {
      const Index skipped = source.height() - length;
      return Strip{skipped + strip.begin, skipped + strip.end};
    };

    Index* const relind = relind_.data();
    for (Index i = part.begin; i < part.end; ++i) relind[i - part.begin] = indmap_[rows[i]];
    Spread spread{target_.lower, {relind, relind + (part.end - part.begin)}, {rows, rows + columns}};
    spread.lower = Rule::symmetric && part.begin == 0;
    subtract(spread, sources, [&](const Panel<T>& source) {
      return Operands{source.l(in(source, part)), rule_.partner(source, in(source, head), partner_)};
    });

    if constexpr (!Rule::symmetric) {
      const Strip right{std::max(part.begin, columns), part.end};
      if (right.begin == right.end) return;
      spread.into = target_.u(target_.below(target_.whole()));
      spread.rows = spread.rows.subspan(right.begin - part.begin);
      for (Index& row : spread.rows) row -= target_.width();
      subtract(spread, sources, [&](const Panel<T>& source) {
        return Operands{source.u(in(source, right)), source.l(in(source, head))};
      });
    }
  }

 private:
  static constexpr Offset tiny_block = 32;  // entries, below which tiles cost more than they save
  static constexpr Offset temp_capacity = (256 << 10) / sizeof(T);  // so that it stays in the second cache
  static constexpr Index long_run = 6;                              // rows, from which vector adds beat indexed ones

  struct Operands {
    DenseView<const T> a, b;
  };

  // Where the entries of a product go.
  struct Spread {
    DenseView<T> into;
    std::span<Index> rows;           // within `into`
    std::span<const Index> columns;  // of the matrix
    bool lower = false;              // the product starts on the diagonal, and nothing above it is wanted

    Index height() const { return static_cast<Index>(rows.size()); }
    Index width() const { return static_cast<Index>(columns.size()); }
    Index first_row(Index j) const { return lower ? j : 0; }
    bool contiguous() const {
      return rows.back() - rows.front() < height() && columns.back() - columns.front() < width();
    }
  };

  T* column_of(const Spread& spread, Index j) const { return &spread.into(0, spread.columns[j] - target_.rows[0]); }

  // Which of a source's rows lie in the strip.
  Strip within_strip(const Index* rows, Index columns, Index length) const {
    const auto position = [&](Index edge) {
      if (edge == 0) return 0;
      if (edge == target_.height()) return length;
      if (edge == target_.width()) return columns;
      return static_cast<Index>(std::lower_bound(rows + columns, rows + length, target_.rows[edge]) - rows);
    };
    return {position(strip_.begin), position(strip_.end)};
  }

  template <class OperandsOf>
  void subtract(const Spread& spread, std::span<const Panel<T>> sources, const OperandsOf& operands_of) {
    const bool tiny = Offset{spread.height()} * spread.width() < tiny_block;
    if (!tiny && spread.contiguous()) {
      const DenseView<T> c(column_of(spread, 0) + spread.rows[0], spread.height(), spread.width(), spread.into.stride);
      for (const Panel<T>& source : sources) {
        const auto [a, b] = operands_of(source);
        subtract_product(a, b, c, {Rule::hermitian, false, spread.lower});
      }
    } else if (tiny || (sources.size() == 1 && sources[0].width() == 1)) {
      for (const Panel<T>& source : sources) subtract_indexed(spread, operands_of(source));
    } else {
      subtract_through_temp(spread, sources, operands_of);
    }
  }

  void subtract_indexed(const Spread& spread, const Operands& operands) const {
    const auto& [a, b] = operands;
    const Index* const rows = spread.rows.data();
    for (Index j = 0; j < spread.width(); ++j) {
      T* const column = column_of(spread, j);
      for (Index k = 0; k < a.columns; ++k) {
        const T* const x = a.column(k).data();
        const T weight = conj_if<Rule::hermitian>(b(j, k));
        for (Index i = spread.first_row(j); i < a.rows; ++i) column[rows[i]] -= x[i] * weight;
      }
    }
  }

  template <class OperandsOf>
  void subtract_through_temp(Spread spread, std::span<const Panel<T>> sources, const OperandsOf& operands_of) {
    const std::span<Index> rows = spread.rows;
    const Index height = spread.height(), width = spread.width();
    const Index most = std::max(width, static_cast<Index>(temp_capacity / width));
    temp_.ensure(Offset{std::min(height, most)} * width);
    for (Index first = 0; first < height; first += most, spread.lower = false) {
      const DenseView<T> temp(temp_.data(), std::min(most, height - first), width);
      bool overwrite = true;
      for (const Panel<T>& source : sources) {
        const auto [a, b] = operands_of(source);
        subtract_product(a.row_range(first, temp.rows), b, temp,
                         {Rule::hermitian, std::exchange(overwrite, false), spread.lower});
      }
      spread.rows = rows.subspan(first, temp.rows);
      scatter(temp, spread);
    }
  }

  void scatter(DenseView<const T> temp, const Spread& spread) {
    const Index* const rows = spread.rows.data();
    const std::span<const Index> run_ends = find_runs(spread.rows);
    const bool by_runs = std::ssize(run_ends) * long_run <= temp.rows;
    for (Index j = 0; j < temp.columns; ++j) {
      T* const column = column_of(spread, j);
      const T* const x = temp.column(j).data();
      Index i = spread.first_row(j);
      if (!by_runs) {
        for (; i < temp.rows; ++i) column[rows[i]] += x[i];
        continue;
      }
      for (const Index end : run_ends) {
        if (end <= i) continue;
        T* const run = column + rows[i];
        for (Index k = 0; k < end - i; ++k) run[k] += x[i + k];
        i = end;
      }
    }
  }

  // The position after each run of consecutive rows.
  std::span<const Index> find_runs(std::span<const Index> rows) {
    const auto count = static_cast<Index>(rows.size());
    run_ends_.ensure(count);
    Index* end = run_ends_.data();
    for (Index i = 1; i < count; ++i) {
      *end = i;
      end += rows[i] != rows[i - 1] + 1;
    }
    *end++ = count;
    return {run_ends_.data(), end};
  }

  Rule rule_;
  Panel<T> target_;
  Strip strip_;
  Buffer<Index> indmap_;  // by row of the matrix: its position in the target
  Buffer<Index> relind_;  // those positions for the rows of one update
  Buffer<Index> run_ends_;
  Buffer<T> temp_, partner_;
};

}  // namespace tessolv
