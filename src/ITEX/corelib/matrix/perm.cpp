/*
 * Creates, copies, inverts, composes and checks permutations kept as a length and an array,
 * handing the index work to routines that take spans. Routines that make a record return null when
 * memory runs out, whereas the in-place inversion and composition abort. The copying ones share a
 * helper that fills either the caller's record or a new one. Inversion is preceded by a range
 * check, because the entries serve as subscripts.
 */
#include "ITEX/corelib/matrix/perm.hpp"

#include <climits>
#include <cstdio>

#include "ITEX/corelib/matrix/memory.hpp"
#include "ITEX/corelib/matrix/print.hpp"
#include "ITEX/corelib/matrix/runtime.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/perm";

void require_in_range(const perm& p) {
  // Read as unsigned, a negative entry becomes a huge one (-1 turns into 4294967295), so the
  // single comparison catches both ends.
  for (const unsigned entry : elements(p)) {
    if (entry >= p.n) {
      std::printf("%d >= %d ", entry, p.n);
      // Flushed so that the numbers are out before the failing check below.
      std::fflush(stdout);
    }
    TESSOLV_REQUIRE(source, entry < p.n);
  }
}

// Runs fill on the first src.n entries of dst, or of a new record if dst is null, and returns that record.
template <class Fill>
perm* into(perm* dst, const perm& src, Fill fill) {
  // A longer dst is accepted; its entries from src.n onwards stay as they are.
  TESSOLV_REQUIRE(source, !dst || dst->n >= src.n);
  return or_on_failure<perm*>(nullptr, [&] {
    // Only a new record is owned here: if fill throws, it is released, while a given dst stays
    // with the caller.
    PermPtr made = dst ? nullptr : new_perm(src.n);
    fill(elements(dst ? *dst : *made).first(src.n));
    return dst ? dst : made.release();
  });
}

}  // namespace

bool is_consistent(std::span<const Index> p) {
  const auto complaints = permutation_complaints(p);
  for (const std::string& complaint : complaints) log_error("%s", complaint.c_str());
  return complaints.empty();
}

// For size 2, {4, 5, 0, 1, 2, 3} gives {2, 0, 1}.
PermPtr condensed(std::span<const Index> p, Index size) {
  TESSOLV_REQUIRE(source, size >= 1 && p.size() % size == 0);
  PermPtr blocks = new_perm(p.size() / size);
  for (unsigned k = 0; k < blocks->n; ++k) {
    const auto block = p.subspan(static_cast<std::size_t>(k) * size, size);
    // The arguments are of type Offset so that first + 1 cannot overflow.
    const auto torn = [](Offset first, Offset second) { return second != first + 1; };
    if (std::ranges::adjacent_find(block, torn) != block.end()) abort_with("perm is not really blocked.");
    // In a permutation the unbroken runs tile 0 to n − 1, so each starts at a multiple of size and
    // the division is exact.
    blocks->p[k] = block.front() / size;
  }
  return blocks;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

perm* perm_new(int n) {
  return hand_over([&] { return new_perm(checked_count(n)); });
}

perm* perm_new_copy_from(int n, const int* array) {
  return hand_over([&] { return new_perm(std::span(array, checked_count(n))); });
}

// Adopts the array without copying or checking it.
perm* perm_new_from(int n, int* array) {
  return hand_over([&] { return new_record<perm>({static_cast<unsigned>(n), array}); });
}

void perm_free(perm* p) { free_record(p); }

perm* perm_copy(perm* dst, const perm* src) {
  TESSOLV_REQUIRE(source, src);
  return into(dst, *src, [&](std::span<Index> copy) {
    // With dst equal to src the entries are already in place.
    if (copy.data() != src->p) std::ranges::copy(elements(*src), copy.begin());
  });
}

perm* perm_copy_invert(perm* dst, const perm* src) {
  TESSOLV_REQUIRE(source, src);
  require_in_range(*src);
  return into(dst, *src, [&](std::span<Index> inverse) {
    // If source and target are one array, writing the inverse directly would overwrite entries not
    // yet read, so the in-place form is chosen.
    inverse.data() == src->p ? invert(inverse) : invert(elements(*src), inverse);
  });
}

void perm_invert(perm* p) {
  require_in_range(*p);
  or_abort([&] { invert(elements(*p)); });
}

void perm_permute(perm* p1, const perm* p2) {
  TESSOLV_REQUIRE(source, p1 && p1->n == p2->n);
  or_abort([&] { compose(elements(*p1), elements(*p2)); });
}

perm* perm_copy_condense(const perm* pi, int bs) {
  return hand_over([&] { return condensed(elements(*pi), bs); });
}

void perm_ident(perm* p) {
  TESSOLV_REQUIRE(source, p);
  set_identity(elements(*p));
}

perm* perm_set(perm* p, int value) {
  TESSOLV_REQUIRE(source, p);
  std::ranges::fill(elements(*p), value);
  return p;
}

void perm_clear(perm* p) { perm_set(p, 0); }
void perm_mirror(perm* p) { std::ranges::reverse(elements(*p)); }

int perm_is_ident(const perm* p) {
  TESSOLV_REQUIRE(source, p);
  return is_identity(elements(*p));
}

// Different lengths are an error here, not a reason to return 0.
int perm_equal(const perm* p1, const perm* p2) {
  TESSOLV_REQUIRE(source, p1->n == p2->n);
  return std::ranges::equal(elements(*p1), elements(*p2));
}

// An empty permutation gives INT_MAX and INT_MIN, which leave a running minimum and maximum
// unchanged.
void perm_range(const perm* p, int* min, int* max) {
  *min = p->n ? std::ranges::min(elements(*p)) : INT_MAX;
  *max = p->n ? std::ranges::max(elements(*p)) : INT_MIN;
}

int perm_is_consistent(const perm* p) {
  return or_abort([&] { return is_consistent(elements(*p)); });
}

void perm_print(const perm* p) { print_record(*p); }
