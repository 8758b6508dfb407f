// The exported operations on index lists.
#include "ITEX/corelib/matrix/memory.hpp"
#include "ITEX/corelib/matrix/print.hpp"
#include "sparse/index_list.hpp"
#include "tessolv/itex/containers.h"

using namespace tessolv;
using namespace tessolv::itex;

// Running out of memory gives null, as with the other constructors of the layer.
jdxlist* jdxlist_new(unsigned capacity) {
  return hand_over([&] { return new_jdxlist(capacity); });
}

void jdxlist_free(jdxlist* list) { free_record(list); }
int jdxlist_contains(const jdxlist* list, int item) { return contains(*list, item); }
// Unlike jdxlist_contains this may change the list, hence the non-const argument.
int jdxlist_contains_remove(jdxlist* list, int item) { return remove_item(*list, item); }
// A null list is printed as an empty record.
void jdxlist_print_as_int(const jdxlist* list) { print_record(list ? *list : jdxlist{}); }
