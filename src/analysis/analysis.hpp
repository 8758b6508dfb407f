// All that the factorization and the solves know about a pattern. An Analysis never changes once made.
//
// The matrix that is factorized is F(i, j) = r(p) · A(p, q) · c(q), with p = row_of[i] and q = perm[j], where r and c
// are the matching's row and column factors, or 1 without scaling. Everything here counts from 0.
#pragma once

#include <span>
#include <vector>

#include "analysis/factor_plan.hpp"
#include "base/range.hpp"
#include "base/scalar.hpp"

namespace tessolv {

// The partition of the columns into supernodes, and the rows and the storage of each.
//
// Supernode s owns a column-major panel of height(s) × width(s) values in lnz, whose top square is its diagonal block.
// An LU factor also has its rows right of that block in unz, transposed: (height(s) − width(s)) × width(s) values.
struct Supernodes {
  std::vector<Index> xsuper;   // nsuper + 1: the first column of each
  std::vector<Index> snode;    // n: the supernode of each column
  std::vector<Offset> xlindx;  // nsuper + 1: where its rows start in lindx
  std::vector<Index> lindx;    // nsub: its rows, ascending, its own columns first
  std::vector<Offset> xlnz;    // nsuper + 1: where its panel starts in lnz
  std::vector<Offset> xunz;    // nsuper + 1: where its block starts in unz; empty for a stored triangle
  std::vector<Index> sparent;  // nsuper: a later supernode, or none. The numbering need not be a postorder.

  Index count() const { return static_cast<Index>(xsuper.size()) - 1; }
  Index first(Index s) const { return xsuper[s]; }
  Index width(Index s) const { return xsuper[s + 1] - xsuper[s]; }
  Index height(Index s) const { return static_cast<Index>(xlindx[s + 1] - xlindx[s]); }
  std::span<const Index> rows(Index s) const { return {lindx.data() + xlindx[s], lindx.data() + xlindx[s + 1]}; }
  std::span<const Index> rows_below(Index s) const { return rows(s).subspan(width(s)); }
};

// For each supernode, the supernodes that update it, ascending.
struct UpdateLists {
  std::vector<Offset> xmod;  // nsuper + 1: the sources of target t are xmod[t] ≤ k < xmod[t + 1]
  std::vector<Index> up;     // the source
  std::vector<Index> uplen;  // the length of its row list from its first row in the target's columns to the end
};

// Where the caller's entries land in lnz (or unz), grouped by the column of lnz (or the row of unz) that takes them.
struct EntryMap {
  std::vector<Index> start;   // n + 1: the entries of column j are start[j] ≤ k < start[j + 1]
  std::vector<Index> place;   // the row within that column of the panel; ~row if the entry is the mirror image of the
                              // stored one, which a Hermitian type conjugates
  std::vector<Index> luperm;  // the index of the value in the caller's a
};

// Figures that only the reports and the memory accounting read.
struct AnalysisFigures {
  Offset nnz_l = 0, nnz_u = 1;          // the lengths of lnz and unz; nnz_u is 1 when there is no unz
  Offset adjacency = 0;                 // the length of the adjacency lists
  Offset l_entries = 0, u_entries = 0;  // the entries of A that land in lnz and in unz
  Index longest_chain = 0;              // of columns that could share a supernode, before the panel width cuts it
  Index longest_column = 0;
  Offset tmpsiz = 0;                        // the largest update block
  Offset updsrc_length = 1, up_length = 1;  // of the scheme's update tables; 1 for one thread
  Index separator_supernodes = 1;           // 1 unless the subtree scheme is used
};

struct Analysis {
  Index n = 0;
  std::vector<Index> perm;    // the caller's column at each position
  std::vector<Index> row_of;  // the caller's row at each position: perm, taken through the matching if there is one
  std::vector<double> row_scale, column_scale;  // r(row_of[i]) and c(perm[j]), by position; empty without scaling

  Supernodes supernodes;
  UpdateLists updates;
  EntryMap lmap, umap;  // umap is empty for a stored triangle

  std::vector<Range> ddist;    // the supernodes of each of the npart independent subtrees, then the separator's
  bool subtree_scheme = true;  // else the dynamic one; only the memory figures tell them apart
  FactorPlan factor_plan;

  AnalysisFigures figures;

  Index npart() const { return static_cast<Index>(ddist.size()) - 1; }
  bool scaled() const { return !row_scale.empty(); }
};

}  // namespace tessolv
