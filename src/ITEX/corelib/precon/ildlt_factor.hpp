// The finished factor of the incomplete LDLᵀ classes: its ownership, its sweeps and what can be extracted from it.
#pragma once

#include <span>

#include "ITEX/corelib/precon/pivot_block.hpp"
#include "ITEX/corelib/precon/precon.hpp"
#include "tessolv/itex/ildlt.h"

namespace tessolv::itex {

// Releases all that a factorization has put into the record. What the caller gave it stays.
void discard_factor(ildlt_info& info) noexcept;
// The same, and then the record itself.
void free_factor(ildlt_info* info) noexcept;

// The record as an owner, and the part of a class that follows its set-up.
struct LdltFactor : ildlt_info {
  LdltFactor() : ildlt_info{} {}
  LdltFactor(const LdltFactor&) = delete;
  LdltFactor& operator=(const LdltFactor&) = delete;
  ~LdltFactor() { discard_factor(*this); }

  void apply(vec& x, const vec& b);
};

// The order that the record prescribes; empty for the matrix's own.
std::span<const Index> order_of(const ildlt_info& info);

// The sweeps, in place and in the factor's order. Each runs over the columns that L stores, which may be fewer than
// y has entries: the rest of y is then updated by the forward sweep, and only read by the backward one.
void sweep_forward(const ildlt_info& info, vec& y);   // y := L⁻¹·y
void sweep_backward(const ildlt_info& info, vec& y);  // y := L⁻ᵀ·D⁻¹·y

// y := L⁻¹·P·b, x := Pᵀ·L⁻ᵀ·y and x := Pᵀ·(L·D·Lᵀ)⁻¹·P·b. P may be null, and the two vectors the same.
void solve_lower(ildlt_info& info, vec& y, const vec& b, const ::perm* p);
vec* solve_lower_transposed(ildlt_info& info, vec& x, const vec& y, const ::perm* p);
vec* solve_ldlt(ildlt_info& info, vec& x, const vec& b, const ::perm* p);

SmatPtr block_diagonal(const ildlt_info& info);
SmatPtr unit_factor_transposed(const ildlt_info& info);

inline smat* export_matrix(SmatPtr (&extract)(const ildlt_info&), const ildlt_info& info) noexcept {
  return hand_over([&] { return extract(info); });
}

// The Schur complement that is stored in the rows from `fine` on.
SmatPtr schur_complement(const ildlt_info& info, Index fine);
// Forgets those rows. The other columns of L keep their full length.
void keep_fine_columns(ildlt_info& info, Index fine);
// Cuts the record down to the fine rows, or returns null and changes nothing.
ildlt_info* split_fine_factor(ildlt_info& info, Index fine, smat*& V, smat*& S) noexcept;

// The terms of the classes' memory estimates, which count the records as a 32-bit build lays them out.
inline double bytes_of(const vec* x) { return x ? 8.0 * x->n + 16 : 0; }
inline double bytes_of(const smat* L) { return L ? 12.0 * L->nnz + 4.0 * L->n + 72 : 0; }
inline double bytes_of(const ::perm* p) { return p ? 4.0 * p->n + 8 : 0; }

}  // namespace tessolv::itex
