/*
 * Frees each C record after the arrays it owns, because their pointers are read from the record
 * itself; the owns flags leave borrowed arrays alone.
 */
#include "sparse/owned.hpp"

namespace tessolv {

void free_record(::perm* record) noexcept {
  if (!record) return;
  std::free(record->p);
  std::free(record);
}

void free_record(bitvec* record) noexcept {
  if (!record) return;
  if (record->owns_words) std::free(record->words);
  std::free(record);
}

void free_record(prioq* record) noexcept {
  if (!record) return;
  if (record->owns_arrays) {
    std::free(record->oind);
    std::free(record->prio);
  }
  // The inverse is freed whatever owns_arrays says; the flag covers only the two arrays above.
  free_record(record->invperm);
  std::free(record);
}

void free_record(permcycle* record) noexcept {
  if (!record) return;
  std::free(record->elems);
  std::free(record->start);
  std::free(record);
}

void free_record(jdxlist* record) noexcept {
  if (!record) return;
  std::free(record->items);
  std::free(record);
}

}  // namespace tessolv
