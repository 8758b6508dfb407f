/*
 * Factorizes a symmetric matrix column by column, each new column gathering the updates of the
 * finished ones that reach it. `assemble`, and `assemble_partner` for a 2×2 pivot, sum rows into
 * dense arrays; the caller then ends the turn with `eliminate`, `eliminate_pair` or `delay`, which
 * clear the arrays. Linked lists tell which finished columns touch a row, and a cursor in each
 * column parts its finished rows from the open ones. `form_schur_complement` can store whatever
 * rows are left. `finish` comes last, when no row remains: it turns row names into factor indices
 * and gives the arrays away.
 */
#include "ITEX/corelib/precon/ildlt_engine.hpp"

#include <algorithm>
#include <utility>

#include "ITEX/corelib/precon/dropping.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/permutation.hpp"
#include "sparse/row_sort.hpp"
#include "sparse/structure.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/precon_ildlt_stpiv";

constexpr Index most_entries = std::numeric_limits<Index>::max();

// Initializes n_, so a matrix that is not square or an order that is no permutation is refused
// before any array is sized.
Index order_of_square(const smat& A, std::span<const Index> order) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  TESSOLV_REQUIRE(source, order.empty() || (std::ssize(order) == A.m && !permutation_defects(order).any()));
  return A.m;
}

}  // namespace

template <class T>
LdltEngine<T>::LdltEngine(const smat& A, const LdltOptions& options)
    : n_(order_of_square(A, options.order)),
      zero_pivot_(zero_pivot_for(options.zero_pivot, options.unit_exponent)),
      queue_(identity_permutation(n_)),
      position_(queue_.begin(), queue_.end()),
      L_(make_smat({.rows = n_, .columns = n_, .complex = is_complex<T>}, A.nnz)),
      D_(make_vec(n_, is_complex<T>)),
      D_offdiag_(make_zero_vec(n_, is_complex<T>)),
      is_pivot22_(new_bitvec(n_)),
      finished_(n_),
      first_link_(n_, none),
      first_(n_),
      second_(n_),
      marked_(n_),
      listed_(n_) {
  load(A, options);
}

template <class T>
void LdltEngine<T>::load(const smat& A, const LdltOptions& options) {
  // The queue is still the identity here and can stand for a missing order. Entries below the
  // diagonal of A are ignored and rebuilt by mirroring: with order {2, 0, 1} the entry (0, 1) is
  // stored in row 2 at column 0 and in row 0 at column 2.
  const std::span<const Index> place = options.order.empty() ? queue_ : options.order;
  // Within a row its own entries come before the mirrored ones, which decides ties between pivot candidates.
  Rearranged full = collect_rows(n_, n_, Sources::keep, [&](auto add) {
    for_each_stored(A, [&](Index i, Index j, Index k) {
      if (j >= i) add(place[i], place[j], k);
    });
    for_each_stored(A, [&](Index i, Index j, Index k) {
      if (j > i) add(place[j], place[i], k);
    });
  });
  matrix_values_.resize(full.entries());
  std::ranges::transform(full.source, matrix_values_.begin(), [a = view<T>(A)](Index k) { return a.value(k); });
  matrix_ = std::move(full);

  if (options.target) {
    const VecPtr target = make_vec(n_, is_complex<T>);
    assign(*target, *options.target);
    target_.resize(n_);
    scatter(place, values<T>(*target), target_);
    compensation_.resize(n_);
  }
}

// The search has no end check: `row` must have an entry at or after the cursor, as it has in every
// column of its own list until it is retired. Steps of the column's width pass over the
// placeholders of a pair.
template <class T>
Index LdltEngine<T>::slot_of(Index row, const Column& column) const {
  // A column is stored in ascending order, so only rows that were delayed or exchanged can lie in between.
  Index slot = column.cursor;
  while (L_->ja[slot] != row) slot += column.width;
  return slot;
}

// sums += A(row, :) − Σ L(row, J)·D(J, J)·L(:, J)ᵀ over the finished pivots J in `sources`, which is filled here.
template <class T>
void LdltEngine<T>::do_updates(Index row, std::vector<T>& sums, std::vector<Index>& sources) {
  sources.clear();
  // Columns enter a list at its head, so the links run from newest to oldest, and the reversed
  // loop below applies the oldest first. The column numbers are kept because `retire` needs them
  // when the turn ends.
  for (Index link = first_link_[row]; link != none; link = links_[link].next) sources.push_back(links_[link].column);

  std::size_t count = count_;
  // Whether a row is new cannot be predicted, so it is written in any case. The pivot row's place makes room for that.
  const auto add = [&count, sum = sums.data(), listed = listed_.data(), marked = marked_.data()](Index i, T value) {
    sum[i] += value;
    listed[count] = i;
    count += 1 - std::exchange(marked[i], 1);
  };
  for (Index p = matrix_.ia[row], end = matrix_.ia[row + 1]; p < end; ++p) add(matrix_.ja[p], matrix_values_[p]);

  const Index* const index = L_->ja;
  const T *const l = values<T>(*L_).data(), *const d = values<T>(*D_).data();
  for (auto j = sources.rbegin(); j != sources.rend(); ++j) {
    const Column column = finished_[*j];
    const Index own = slot_of(row, column);
    if (column.width == 1) {
      // With d = 4 and an own multiplier of 0.5, w is −2, and a multiplier of 0.25 in row i takes
      // 0.5 off its sum. Slots before the cursor belong to finished rows and are passed over.
      const T w = -l[own] * d[*j];
      for (Index p = column.cursor; p < column.end; ++p) add(index[p], l[p] * w);
    } else {
      const auto [w1, w2] = PivotBlock<T>{d[*j], values<T>(*D_offdiag_)[*j], d[*j + 1]}.times(-l[own], -l[own + 1]);
      for (Index p = column.cursor; p < column.end; p += 2) add(index[p], l[p] * w1 + l[p + 1] * w2);
    }
  }
  count_ = count;
}

template <class T>
T LdltEngine<T>::assemble() {
  // Marked first, so that the diagonal is summed but the row does not list itself.
  marked_[row()] = true;
  do_updates(row(), first_, sources_);
  own_count_ = count_;
  return first_[row()];
}

template <class T>
PivotBlock<T> LdltEngine<T>::assemble_partner(Index partner) {
  partner_ = partner;
  // Rows that only the partner reaches are listed behind own_count_. They were unmarked until now,
  // so their entries in first_ are zero, as they should be.
  do_updates(partner, second_, partner_sources_);
  return {first_[row()], first_[partner], second_[partner]};
}

template <class T>
double LdltEngine<T>::largest_entry() const {
  double largest = 0;
  for (const Index i : rows()) largest = std::max<double>(largest, modulus(first_[i]));
  return largest;
}

// Takes all but the first `count` rows off the list.
template <class T>
void LdltEngine<T>::forget_from(std::size_t count) {
  for (const Index i : all_rows().subspan(count)) {
    first_[i] = 0;
    marked_[i] = false;
  }
  own_count_ = count_ = count;
}

template <class T>
void LdltEngine<T>::dismiss_partner() {
  // Runs while the list still holds the rows that only the partner reached, which the last call
  // takes off. The pivot row is on no list, so its sum is cleared by name.
  for (const Index i : all_rows()) second_[i] = 0;
  second_[row()] = 0;
  partner_ = none;
  forget_from(own_count_);
}

template <class T>
void LdltEngine<T>::requeue() {
  // front_ advances but step_ does not, so remaining() is unchanged: with four rows and front_ at
  // 1, row 1 goes to position 4 and row 2 is next. A loop over remaining() therefore makes no
  // headway by delaying alone.
  const Index i = row();
  position_[i] = std::ssize(queue_);
  queue_.push_back(i);
  ++front_;
  counts.delayed.add(step_);
}

template <class T>
void LdltEngine<T>::delay() {
  const bool pair = partner_ != none;
  if (pair) dismiss_partner();
  // The pivot row is not on its own list and is cleared separately, before `requeue` makes another
  // row the first.
  forget_from(0);
  first_[row()] = 0;
  marked_[row()] = false;
  requeue();
  if (pair) requeue();
  counts.delayed_pairs += pair;
}

// Moves the entries of row i in the assembled columns onto the diagonal, which leaves the product with t as it was.
template <class T>
void LdltEngine<T>::compensate(Index i) {
  // For a = 0.1, t[i] = 2 and t[k] = 1, row k loses 0.1 · 2 = 0.2 and its diagonal gains 0.2; row
  // i loses 0.1 and its diagonal gains 0.05, which t[i] doubles.
  const auto move = [&](Index k, T a) {
    compensation_[k] += divide(a * target_[i], target_[k]);
    compensation_[i] += divide(a * target_[k], target_[i]);
  };
  move(row(), first_[i]);
  if (partner_ != none) move(partner_, second_[i]);
}

// Leaves in kept_ the rows whose entries stay, ascending.
template <class T>
void LdltEngine<T>::select(Dropping dropping) {
  const bool pair = partner_ != none, compensating = !target_.empty();
  kept_.clear();
  for (const Index i : all_rows()) {
    if (i == partner_) continue;
    const double magnitude = pair ? std::max(modulus(first_[i]), modulus(second_[i])) : modulus(first_[i]);
    if (magnitude > dropping.threshold) {
      kept_.push_back({magnitude, i});
    } else if (compensating) {
      compensate(i);
    }
  }
  // Counted before the limit applies. The partner is listed but is no candidate, so of 10 listed
  // rows with 6 kept, a pair has dropped 3.
  const Offset kept = std::ssize(kept_);
  (pair ? counts.kept_pairs : counts.kept_singles) += kept;
  (pair ? counts.dropped_pairs : counts.dropped_singles) += std::ssize(all_rows()) - pair - kept;

  if (kept > dropping.limit) {
    const auto cut = kept_.begin() + dropping.limit;
    // Only the cut matters, so the entries are partitioned and not fully sorted. Among equal
    // magnitudes the row nearer the front of the queue stays, which makes the choice definite.
    std::nth_element(kept_.begin(), cut, kept_.end(), [&](const Candidate& a, const Candidate& b) {
      return a.magnitude != b.magnitude ? a.magnitude > b.magnitude : position_[a.row] < position_[b.row];
    });
    if (compensating) std::for_each(cut, kept_.end(), [&](const Candidate& clipped) { compensate(clipped.row); });
    kept_.erase(cut, kept_.end());
    counts.clipped += (kept - dropping.limit) * (pair ? 2 : 1);
    ++counts.clipped_columns;
  }
  std::ranges::sort(kept_, {}, &Candidate::row);
}

// Makes room for `width` slots for each kept row, and returns the first.
template <class T>
Index LdltEngine<T>::open_column(Index width) {
  // A pair keeps the two multipliers of a row side by side and leaves its second row of L empty:
  // from slot 100, 7 kept rows need 14 slots, and both following starts become 114.
  const Index begin = L_->ia[step_];
  const Offset slots = std::ssize(kept_) * width, end = begin + slots;
  if (end > most_entries) {
    log_status("32-bit integer overflow problem! Lnnz %d fillin_keep %d Limit %d", begin, saturated(slots),
               most_entries);
    throw Failure(Error::overflow, 0);
  }
  // Growing by half keeps reallocations rare: an end of 114 asks for 171 slots. The arrays may
  // move, so callers must take their pointers into L after this call.
  if (end > L_->nnz) resize_entries(*L_, std::min<Offset>(end + end / 2, most_entries));
  std::fill_n(L_->ia + step_ + 1, width, static_cast<Index>(end));
  counts.entries += slots;
  return begin;
}

// The first row of the queue is finished: its entries move before the cursors of their columns.
template <class T>
void LdltEngine<T>::retire(Index row, std::span<const Index> sources) {
  const std::span<T> l = values<T>(*L_);
  // The swap keeps finished rows at the front of the column in the order in which they finished.
  // Once all rows are finished, the column therefore ascends in factor indices.
  for (const Index j : sources) {
    Column& column = finished_[j];
    const Index slot = slot_of(row, column);
    std::swap(L_->ja[slot], L_->ja[column.cursor]);
    std::swap(l[slot], l[column.cursor]);
    if (column.width == 2) std::swap(l[slot + 1], l[column.cursor + 1]);
    column.cursor += column.width;
  }
  // Hands the row's links to the free list: the old next is read while the link is pointed at the
  // former free head.
  for (Index link = first_link_[row]; link != none;) {
    link = std::exchange(links_[link].next, std::exchange(free_link_, link));
  }
  // A partner needs this mark, as `forget_from` has just removed its earlier one. From here on
  // position_ holds the row's index in the factor and no longer its place in the queue.
  marked_[row] = true;
  position_[row] = step_++;
  ++front_;
}

// Enters the column just stored in the lists of its rows, and ends the turn.
template <class T>
void LdltEngine<T>::close_column(Index width) {
  // Recorded before `retire` moves step_ on.
  finished_[step_] = {L_->ia[step_], L_->ia[step_ + 1], width};
  for (const Candidate& entry : kept_) {
    if (free_link_ == none) {
      free_link_ = static_cast<Index>(links_.size());
      links_.push_back({none, none});
    }
    const Index link = std::exchange(free_link_, links_[free_link_].next);
    links_[link] = {step_, std::exchange(first_link_[entry.row], link)};
  }
  // The order matters. The partner's sums are cleared while its rows are still listed, and the
  // list is emptied before the rows are retired, because forgetting removes marks that retiring
  // sets for good. The second row() is the partner, which the first `retire` has brought to the
  // front.
  if (width == 2) dismiss_partner();
  forget_from(0);
  retire(row(), sources_);
  if (width == 2) retire(row(), partner_sources_);
}

template <class T>
void LdltEngine<T>::eliminate(T pivot, Dropping dropping) {
  // Must precede the reading of compensation_, since entries dropped from this column add to the
  // pivot's own share.
  select(dropping);
  if (!target_.empty()) pivot += compensation_[row()];
  if (pivot == 0.0) counts.perturbed.add(step_);
  values<T>(*D_)[step_] = pivot = nonzero(pivot);

  Index slot = open_column(1);
  const std::span<T> l = values<T>(*L_);
  for (const Candidate& entry : kept_) {
    L_->ja[slot] = entry.row;
    l[slot++] = divide(first_[entry.row], pivot);
  }
  close_column(1);
}

template <class T>
void LdltEngine<T>::eliminate_pair(Dropping dropping) {
  // `close_column` retires the two rows at the front, so the partner has to stand second. The
  // queue is swapped before position_, which supplies the indices.
  if (const Index next = next_row(); next != partner_) {
    std::swap(queue_[position_[next]], queue_[position_[partner_]]);
    std::swap(position_[next], position_[partner_]);
    ++counts.exchanges;
  }
  select(dropping);
  PivotBlock<T> pivot{first_[row()], first_[partner_], second_[partner_]};
  if (!target_.empty()) {
    const PivotBlock<T> compensated{pivot.d11 + compensation_[row()], pivot.d21, pivot.d22 + compensation_[partner_]};
    // The block is inverted below, so compensation that would make it singular is left out.
    if (!compensated.singular()) pivot = compensated;
  }
  values<T>(*D_)[step_] = pivot.d11;
  values<T>(*D_offdiag_)[step_] = pivot.d21;
  values<T>(*D_)[step_ + 1] = pivot.d22;
  // Both columns are flagged, because a backward sweep meets the second one first.
  set_bit(*is_pivot22_, step_);
  set_bit(*is_pivot22_, step_ + 1);
  ++counts.pairs;

  Index slot = open_column(2);
  const std::span<T> l = values<T>(*L_);
  const BlockInverse inverse(pivot);
  for (const Candidate& entry : kept_) {
    L_->ja[slot] = entry.row;
    L_->ja[slot + 1] = ITEX_PAIR_PLACEHOLDER;
    std::ranges::copy(inverse.times(first_[entry.row], second_[entry.row]), l.begin() + slot);
    slot += 2;
  }
  close_column(2);
}

template <class T>
void LdltEngine<T>::form_schur_complement(double threshold, bool compensated) {
  schur_rows_ = remaining();
  while (remaining() > 0) {
    const T diagonal = assemble();
    values<T>(*D_)[step_] = compensated && !target_.empty() ? diagonal + compensation_[row()] : diagonal;
    kept_.clear();
    for (const Index i : rows()) {
      if (const double magnitude = modulus(first_[i]); !(magnitude <= threshold)) kept_.push_back({magnitude, i});
    }
    // `open_column` adds the stored entries, so 8 entries of which 3 are filtered raise the total
    // by 8.
    const Offset filtered = std::ssize(rows()) - std::ssize(kept_);
    counts.entries += filtered;
    counts.filtered_entries += filtered;

    // The row enters no list: the rows of a Schur complement do not update each other.
    Index slot = open_column(1);
    for (const Candidate& entry : kept_) {
      L_->ja[slot] = entry.row;
      values<T>(*L_)[slot++] = first_[entry.row];
    }
    forget_from(0);
    // Retiring marks the row, so later rows do not list it and each off-diagonal entry is stored
    // once, in the earlier row.
    retire(row(), sources_);
  }
}

template <class T>
void LdltEngine<T>::count_inertia(ildlt_info& info) const {
  // Complex factors report zero for both, and the rows of a Schur complement are not counted. A
  // 2×2 block with diagonal 0, 0 and off-diagonal 1 has the eigenvalues 1 and −1 and adds one to
  // each count.
  info.num_pos_eig = info.num_neg_eig = 0;
  if constexpr (!is_complex<T>) {
    const auto count = [&](double eigenvalue) { ++(eigenvalue > 0 ? info.num_pos_eig : info.num_neg_eig); };
    const double* const d = D_->v;
    for (Index k = 0; k < n_ - schur_rows_; k += finished_[k].width) {
      if (finished_[k].width == 1) {
        count(d[k]);
      } else {
        std::ranges::for_each(eigenvalues({d[k], D_offdiag_->v[k], d[k + 1]}), count);
      }
    }
  }
}

template <class T>
void LdltEngine<T>::finish(ildlt_info& info, Order order) {
  smat& L = *L_;
  {
    const ScopedLogLevel quiet(silent_level);
    resize_entries(L, L.ia[n_]);
  }
  const auto rename = [&](Index& i) {
    if (i != ITEX_PAIR_PLACEHOLDER) i = static_cast<Index>(position_[i]);
  };
  std::for_each(L.ja, L.ja + L.nnz, rename);
  // Columns of pivots already ascend through the swaps in `retire`. Schur rows are on no list and
  // were never rearranged, so delays or exchanges may have left them out of order after the
  // renaming.
  sort_rows(schur_rows_, L.ia + n_ - schur_rows_, L.ja, values<T>(L).data());

  // What may fail to allocate comes before the releases below, so that a failure leaves L and D
  // with the engine.
  VecPtr work_x = make_vec(n_, is_complex<T>), work_y = make_vec(n_, is_complex<T>);
  if (!info.perm && order == Order::recorded) {
    info.perm = new_perm(identity_permutation(n_)).release();
    info.owns_perm = true;
  }
  // Composes the initial order with the final positions: if row 0 of three was delayed behind the
  // others, the identity becomes {2, 0, 1}.
  if (info.perm) std::ranges::for_each(elements(*info.perm), rename);
  count_inertia(info);
  info.L = L_.release();
  info.D = D_.release();
  info.D_offdiag = D_offdiag_.release();
  info.is_pivot22 = is_pivot22_.release();
  info.work_x = work_x.release();
  info.work_y = work_y.release();
  info.num_delayed = schur_rows_;
  info.is_complex = is_complex<T>;
}

template class LdltEngine<double>;
template class LdltEngine<Complex>;

}  // namespace tessolv::itex
