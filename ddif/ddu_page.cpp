// Page records: descriptions of the pages of a page set, their frames and windows.
#include "allg/cbo.h"
#include "ddif/ddu.h"

static const char sourceFile[] = "ddif/ddu_page";

PageSetEntry* DDU_F_NewPageSetEntry(CnvContext* context) {
  auto* entry = static_cast<PageSetEntry*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(PageSetEntry)));
  if (!entry) return nullptr;
  *entry = PageSetEntry{};
  entry->frame = static_cast<WindowRecord*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(WindowRecord)));
  if (entry->frame) *entry->frame = WindowRecord{};
  return entry;
}

static void freeWindows(CnvContext* context, WindowRecord* w) {
  while (w) {
    WindowRecord* next = w->next;
    CBO_F_Free(context, w, sourceFile, __LINE__);
    w = next;
  }
}

// Frees one description; the chain behind it belongs to its own slot.
void DDU_F_FreePageSetEntry(CnvContext* context, PageSetEntry* entry) {
  if (!entry) return;
  freeWindows(context, entry->windows);
  if (entry->frame) CBO_F_Free(context, entry->frame, sourceFile, __LINE__);
  CBO_F_Free(context, entry, sourceFile, __LINE__);
}

void DDU_F_FreePageRecords(CnvContext* context, PageRecord* records) {
  while (records) {
    PageRecord* next = records->next;
    for (PageSetEntry* slot : records->slots) DDU_F_FreePageSetEntry(context, slot);
    CBO_F_Free(context, records, sourceFile, __LINE__);
    records = next;
  }
}
