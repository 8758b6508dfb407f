// The classes by name. The order of the rows is part of the interface.
#include <strings.h>

#include "ITEX/corelib/precon/precon_class.hpp"
#include "tessolv/itex.h"

// Ties the name of a preconditioner to the function that creates it, and creates one from a name
// given at run time. The lookup walks the table from the front and calls the function of the first
// match; set-up is left to the caller. ITEX_PRECON_KINDS has to equal the number of rows, because
// the lookup visits the whole array and compares the name in each place.
const precon_kind preconditioners[ITEX_PRECON_KINDS] = {
    {"DUMMY", precon_dummy_create},
    {"XFSAI", precon_xfsai_create},
    {"MFSAI", precon_mfsai_create},
    {"AUGBLOCK", precon_augblock_create},
    {"CP_DIRECT", precon_cp_direct_create},
    {"SPAINDIAG", precon_spaindiag_create},
    {"SPAIONE", precon_spaione_create},
    {"ILUT", precon_ilut_create},
    {"ILU0", precon_ilu0_create},
    {"ILUC", precon_iluc_create},
    {"LU", precon_lu_create},
    {"DIAG", precon_diag_create},
    {"SOR", precon_sor_create},
    {"AML", precon_aml_create},
    {"AMG", precon_amg_create},
    {"BLOCKLU", precon_blocklu_create},
    {"BLOCKGS", precon_block_gs_create},
    {"ICHOL", precon_cholesky_create},
    {"PARILDLT", precon_parildlt_create},
    {"ILDLT_CP", precon_ildlt_colpiv_create},
    {"ILDLT_SP", precon_ildlt_stpiv_create},
    {"ILDLT_WS", precon_ildlt_wspiv_create},
    {"ILDLT_BK", precon_ildlt_bk_create},
    {"ILDLT", precon_ldlt_create},
    {"MILDLT", precon_mildlt_create},
    {"SAINV", precon_sainv_create},
    {"BAINV", precon_bainv_create},
    {"SCHILDERS", precon_schilders_create},
    {"SMAGGR", precon_smaggr_create},
};

precon_t* precon_new_by_name(const char* name) {
  TESSOLV_REQUIRE(tessolv::itex::precons_source, name != NULL);
  for (const precon_kind& kind : preconditioners) {
    // Case does not matter but the whole name does: "ilu0" finds ILU0, "ilu" finds nothing.
    if (strcasecmp(name, kind.name) == 0) return kind.create();
  }
  // An unknown name is not logged here, so the caller has to test for null.
  return nullptr;
}
