// The left-looking incomplete LDLᵀ factorization behind every class of the family. A class is the loop that chooses
// the pivots and the drop thresholds:
//
//   while (engine.remaining() > 0) {
//     const double pivot = engine.assemble();
//     if (too_small(pivot)) engine.delay();
//     else engine.eliminate(pivot, {drop_tol * std::abs(pivot), max_fill});
//   }
//   engine.finish(info);
//
// A row is named by its place in the initial order and keeps that name until the end. Delaying or exchanging rows
// therefore changes the queue, and nothing in the finished columns or in any vector that is indexed by row.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "ITEX/corelib/precon/ildlt_factor.hpp"
#include "sparse/owned.hpp"

namespace tessolv::itex {

// An entry is kept if its magnitude exceeds the threshold, and then only if it is among the `limit` largest.
// The two entries of a row under a 2×2 pivot count as one, of the larger magnitude.
struct Dropping {
  double threshold;
  Offset limit = std::numeric_limits<Offset>::max();
};

inline constexpr double keep_every_entry = -1;  // a threshold that zeros pass too

// How often something happened, and at which step first.
struct Tally {
  Index count = 0, first = none;

  void add(Index step, Index times = 1) {
    if (count == 0) first = step;
    count += times;
  }
};

struct LdltCounts {
  Index pairs = 0, exchanges = 0, delayed_pairs = 0;
  Tally perturbed, delayed;
  Offset kept_singles = 0, dropped_singles = 0, kept_pairs = 0, dropped_pairs = 0;  // by the threshold alone
  Offset clipped = 0;
  Index clipped_columns = 0;
  Offset entries = 0;           // of L and of the Schur complement's rows
  Offset filtered_entries = 0;  // those among them that were never stored
};

// What replaces a pivot that is exactly zero, in a class whose pivots are small below `threshold`: that, or 1e-8 at the
// unit size 2^unit_exponent of the matrix.
inline double zero_pivot_for(double threshold, int unit_exponent) {
  return threshold > 0 ? threshold : std::ldexp(1e-8, unit_exponent);
}

struct LdltOptions {
  std::span<const Index> order;  // the initial place of each row of A; empty for A's own order
  const vec* target = nullptr;   // t, to add what is dropped to the diagonal so that L·D·Lᵀ·t = A·t
  double zero_pivot = 0;         // see zero_pivot_for
  int unit_exponent = 0;         // of the matrix whose units the figures are in
};

// Whether a factor's record gets a permutation when it has none.
enum class Order : bool { unchanged, recorded };

template <class T>
class LdltEngine {
 public:
  // Reads the upper triangle of A, and keeps no reference to it.
  LdltEngine(const smat& A, const LdltOptions& options);

  Index step() const { return step_; }
  Index remaining() const { return n_ - step_; }
  // How many of the remaining rows, which are the first in the queue, have never been delayed.
  Index undelayed() const { return std::max(remaining() - counts.delayed.count, 0); }
  Index row() const { return queue_[front_]; }
  Index next_row() const { return remaining() > 1 ? queue_[front_ + 1] : none; }

  // Forms row() of the current Schur complement and returns its diagonal entry.
  T assemble();
  // Its other rows, and its entries in them: 0 in a row that is not listed, and in `none`.
  std::span<const Index> rows() const { return {listed_.data(), own_count_}; }
  T entry(Index i) const { return i == none ? T{} : first_[i]; }
  double largest_entry() const;
  auto column() const {
    return [this](auto visit) {
      for (const Index i : rows()) visit(i, first_[i]);
    };
  }

  // Forms one of those rows as well, for a 2×2 pivot.
  PivotBlock<T> assemble_partner(Index partner);
  auto columns() const {
    return [this](auto visit) {
      for (const Index i : all_rows()) {
        if (i != partner_) visit(i, first_[i], second_[i]);
      }
    };
  }
  void dismiss_partner();

  // Each of these three ends the turn of what has been assembled.
  void eliminate(T pivot, Dropping dropping);
  void eliminate_pair(Dropping dropping);  // which moves the partner up, if it is not the next row
  void delay();                            // behind all other rows

  T nonzero(T pivot) const { return pivot == 0.0 ? zero_pivot_ : pivot; }

  // Stores the remaining rows as a Schur complement, without the entries of magnitude up to `threshold`.
  void form_schur_complement(double threshold, bool compensated);
  // Hands the factor to a record that has none. Its permutation, if it has one, must be the initial order.
  void finish(ildlt_info& info, Order order = Order::recorded);

  LdltCounts counts;

 private:
  // A finished column, or pair of columns. The slots before the cursor belong to finished rows, in their order.
  struct Column {
    Index cursor, end, width;
  };
  // The list of a row holds the finished columns that have an entry in it.
  struct Link {
    Index column, next;
  };
  struct Candidate {
    double magnitude;
    Index row;
  };

  std::span<const Index> all_rows() const { return {listed_.data(), count_}; }

  void load(const smat& A, const LdltOptions& options);
  void do_updates(Index row, std::vector<T>& sums, std::vector<Index>& sources);
  Index slot_of(Index row, const Column& column) const;
  void select(Dropping dropping);
  void compensate(Index i);
  Index open_column(Index width);
  void close_column(Index width);
  void retire(Index row, std::span<const Index> sources);
  void forget_from(std::size_t count);
  void requeue();
  void count_inertia(ildlt_info& info) const;

  Index n_;
  Pattern matrix_;  // both triangles of A in the initial order
  std::vector<T> matrix_values_;
  double zero_pivot_;
  std::vector<T> target_, compensation_;  // empty without compensation

  std::vector<Index> queue_;
  std::size_t front_ = 0;
  std::vector<Offset> position_;  // of each row in the queue; of a finished row, its index in the factor
  Index step_ = 0, schur_rows_ = 0;

  SmatPtr L_;  // its nnz is the room, and its indices are rows' names
  VecPtr D_, D_offdiag_;
  tessolv::Owned<bitvec> is_pivot22_;
  std::vector<Column> finished_;
  std::vector<Index> first_link_;
  std::vector<Link> links_;
  Index free_link_ = none;

  // The assembled row and its partner share one list. An unmarked row has zero sums. A finished row stays marked, so
  // that it is never listed again, and its sums mean nothing.
  std::vector<T> first_, second_;
  std::vector<std::uint8_t> marked_;
  std::vector<Index> listed_;
  std::size_t own_count_ = 0, count_ = 0;
  Index partner_ = none;
  std::vector<Index> sources_, partner_sources_;
  std::vector<Candidate> kept_;
};

extern template class LdltEngine<double>;
extern template class LdltEngine<Complex>;

}  // namespace tessolv::itex
