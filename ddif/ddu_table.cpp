// Table geometry: the grid of cell rectangles of a table.
#include "allg/cbo.h"
#include "ddif/ddu.h"

static const char sourceFile[] = "ddif/ddu_table";

void DDU_F_FreeGrids(CnvContext* context, TableGrid* grids) {
  while (grids) {
    TableGrid* next = grids->next;
    if (grids->rows) {
      for (int16_t r = 0; grids->rows[r]; ++r) {
        for (CellRecord* c = grids->rows[r]; c;) {
          CellRecord* following = c->next;
          CBO_F_Free(context, c, sourceFile, __LINE__);
          c = following;
        }
      }
      CBO_F_Free(context, grids->rows, sourceFile, __LINE__);
    }
    CBO_F_Free(context, grids, sourceFile, __LINE__);
    grids = next;
  }
}
