// The two block matrices from the inside: their owners, and the throwing forms of their constructors.
#pragma once

#include <span>
#include <vector>

#include "ITEX/corelib/matrix/dmat.hpp"
#include "tessolv/itex/bmat.h"

namespace tessolv::itex {

using SbmatPtr = Owned<sbmat, ReleaseWith<sbmat_free>>;
using BmatPtr = Owned<bmat, ReleaseWith<bmat_free>>;

std::vector<Index> even_block_sizes(const smat& A, Index blocks);  // smat_find_blocks
SbmatPtr make_sbmat(const smat& A, std::span<const Index> sizes);  // sbmat_new

// Null for a block without entries.
inline smat* block(const sbmat& S, Index row, Index column) { return S.blocks[Offset{row} * S.nb + column]; }

// ia is zero; ja and a have room for nzb = `blocks` and are not initialised.
BmatPtr make_bmat(Index m, Index n, Index block_size, Index blocks, bool symmetric);
BmatPtr to_bmat(const smat& A, Index block_size);  // bmat_new_from_smat
SmatPtr to_smat(const bmat& B, double drop);       // bmat_to_smat

// The pattern of the blocks, as a view and as a structure that owns nothing.
inline PatternView pattern(const bmat& B) { return {B.m, B.n, B.ia, B.ja}; }
smat block_structure(const bmat& B);

// The stored block at position k, over B's values.
inline dmat block(const bmat& B, Index k) { return {B.bn, B.bn, B.a + Offset{k} * B.bn2}; }

}  // namespace tessolv::itex
