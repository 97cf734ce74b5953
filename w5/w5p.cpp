// Word 5 reader entry: reads the file information block and the pages, and unpacks and checks the section, paragraph, character run and footnote tables.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "allg/cbo.h"
#include "allg/csi.h"
#include "w5/w5p.h"
#include "w5/w5p_int.h"

CMS_MESSAGE(W5P__NOTWORDDOC, SevError, CmsScreenLog, 0, "file %s is not a Microsoft Word document");
CMS_MESSAGE(W5P__STRUCNOTREAD, SevError, CmsScreenLog, 0, "could not read structure %s from file %s");
CMS_MESSAGE(W5P__DOCISASAV, SevError, CmsScreenLog, 0, "file %s is a Microsoft Word Autosave document");
CMS_MESSAGE(W5P__DOCISOLD, SevInfo, CmsScreenLog, 0, "file %s has been created by an MS-Word version prior to 5.0");
CMS_MESSAGE(W5P__DOCNOTREAD, SevError, CmsScreenLog, 0, "only %d bytes read from document \"%s\"\n%s");
CMS_MESSAGE(W5P__NULLPTRENC, SevError, CmsScreenLog, CmsInternal, "NULL pointer encountered in \"%s\"");
CMS_MESSAGE(W5P__USFNTOPT, SevInfo, CmsScreenLog, 0, "using font map: \"%s\"");
CMS_MESSAGE(W5P__NOTWORDFNT, SevWarning, CmsScreenLog, 0, "unknown MS-Word font name or number: \"%s\" encountered");
CMS_MESSAGE(W5P__NOTPSFNT, SevWarning, CmsScreenLog, 0, "unknown PostScript font name: \"%s\" encountered");
CMS_MESSAGE(W5P__WRNGLANGCOD, SevWarning, CmsScreenLog, 0, "wrong language code value \"%s\"");
CMS_MESSAGE(W5P__STRUCDAMAGED, SevWarning, CmsScreenLog, 0,
            "structure %s of file %s is damaged: the text it formats is read with the default properties");
CMS_MESSAGE(W5P__DOCCUT, SevWarning, CmsScreenLog, 0,
            "file %s ends after %ld bytes: its text is read, the formatting past the end is lost");

static const char rootLabel[] = "Hier jeht's los, wah?";

int16_t W5P_F_Failed(CnvContext* context) { return CMS_F_FatalSeen(context); }

static const char* nameOf(const W5pState* state) { return state->sourceName ? state->sourceName : ""; }

int16_t W5P_F_Damaged(CnvContext* context, W5pState* state, const char* structure) {
  return CMS_F_Signal(context, &W5P__STRUCNOTREAD, structure, nameOf(state));
}

// ---- The pages ----

// Size of the open stream, or -1.
static long streamSize(FILE* stream) {
  long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(stream);
  if (std::fseek(stream, here, SEEK_SET) != 0) return -1;
  return size;
}

// Bytes of the page buffer read from the file.
static uint64_t bufferBytes(const W5pState* s) { return s->bytesRead; }

// The bytes at a file offset when count of them lie in the pages read, else null.
static const uint8_t* at(const W5pState* s, uint64_t fileOffset, uint64_t count) {
  if (fileOffset < W5TextOrigin) return nullptr;
  uint64_t offset = fileOffset - W5TextOrigin;
  if (offset > bufferBytes(s) || count > bufferBytes(s) - offset) return nullptr;
  return s->pages + offset;
}

// The 128 bytes of file page number k (1-based), or null when it was not read.
static const uint8_t* page(const W5pState* s, uint32_t k) {
  return k >= 1 ? at(s, static_cast<uint64_t>(k) * W5PageSize, W5PageSize) : nullptr;
}

// True when count bytes at a file offset are missing only because the file ends before them.
static bool cutOff(const W5pState* s, uint64_t fileOffset, uint64_t count) {
  return (s->flags & W5FileCut) && fileOffset >= W5TextOrigin && fileOffset - W5TextOrigin + count > bufferBytes(s);
}

static uint16_t fibWord(const W5pState* s, uint32_t field) { return W5P_F_Word(s->fib + field); }

// A page number minus one as a 16-bit value: the reader's A, B and D.
static uint16_t before(uint16_t pageNumber) { return static_cast<uint16_t>(pageNumber - 1); }

// Reads pages 1 to P as far as the file holds them; the severity of the error reported, or 0. A file
// that ends after its text but before page P is read with a warning: what lies past its end is lost.
static int16_t readPages(CnvContext* context, W5pState* s, FILE* stream) {
  uint16_t a = before(fibWord(s, W5FibNotePage));
  uint16_t b = before(fibWord(s, W5FibSectionPage));
  uint16_t d = before(fibWord(s, W5FibNextPage));
  uint64_t wanted = static_cast<uint64_t>(d >= b ? d : a) * W5PageSize;
  // The buffer is no larger than the file allows, so a page number far past the end costs nothing.
  long size = streamSize(stream);
  uint64_t present = size > static_cast<long>(W5PageSize) ? static_cast<uint64_t>(size) - W5PageSize : 0;
  uint64_t bytes = std::min(wanted, present);
  uint64_t pages = (bytes + W5PageSize - 1) / W5PageSize;
  s->pages = static_cast<uint8_t*>(CBO_F_Malloc(context, CBO_POS(FacW5P), static_cast<uint32_t>(pages * W5PageSize + 1)));
  if (!s->pages) return SevFatal;
  std::memset(s->pages, 0, pages * W5PageSize + 1);
  uint64_t read = 0;
  errno = 0;
  while (read < bytes) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(W5PageSize, bytes - read));
    if (std::fread(s->pages + read, 1, n, stream) != n) break;
    read += n;
  }
  s->bytesRead = read;
  if (read < bytes || (bytes < wanted && static_cast<uint64_t>(s->textLength) > read)) {
    const char* error = CSI_F_ErrorText(errno);
    return CMS_F_Signal(context, &W5P__DOCNOTREAD, static_cast<int>(read), nameOf(s), error ? error : "");
  }
  if (bytes < wanted) {
    s->flags |= W5FileCut;
    CMS_F_Signal(context, &W5P__DOCCUT, nameOf(s), size);
  }
  return 0;
}

// ---- Property records ----

// Overlays the default structure with the record at rec (a count byte and that many bytes), cut at size.
static void overlay(uint8_t* out, const uint8_t* defaults, uint32_t size, const uint8_t* rec) {
  std::memcpy(out, defaults, size);
  if (!rec) return;
  uint32_t n = rec[0] < size ? rec[0] : size;
  std::memcpy(out, rec + 1, n);
}

// The property record of a run descriptor inside its page: null for the default properties, and sets
// *bad when the record does not lie between the descriptors' start and the count byte.
static const uint8_t* runProperty(const uint8_t* fkp, uint16_t property, uint32_t size, bool* bad) {
  if (property == W5NoProperty) return nullptr;
  uint32_t offset = W5FkpFods + property;
  if (offset >= W5FkpCount) {
    *bad = true;
    return nullptr;
  }
  uint32_t n = fkp[offset] < size ? fkp[offset] : size;
  if (offset + 1 + n > W5FkpCount) {
    *bad = true;
    return nullptr;
  }
  return fkp + offset;
}

// ---- Run tables ----

// One run of a formatting page, in text positions.
struct FkpRun {
  int32_t start;
  int32_t end;
  const uint8_t* property;
};

// Decodes the runs of a formatting page; their number, or -1 when the count, a position or a property
// offset is out of range. previous is the start of the last run kept before the page.
static int32_t pageRuns(const W5pState* s, const uint8_t* fkp, uint32_t size, int32_t previous, FkpRun* runs) {
  uint32_t count = fkp[W5FkpCount];
  if (count > W5FkpMaxFods) return -1;
  uint32_t startOffset = W5P_F_Long(fkp + W5FkpFirstChar);
  for (uint32_t j = 0; j < count; ++j) {
    const uint8_t* fod = fkp + W5FkpFods + j * W5FodSize;
    uint32_t endOffset = W5P_F_Long(fod + W5FodEnd);
    // A start offset of 0 is read as the start of the text.
    int64_t start = startOffset == 0 ? 0 : static_cast<int64_t>(startOffset) - W5TextOrigin;
    int64_t end = static_cast<int64_t>(endOffset) - W5TextOrigin;
    // Real files end the last run one past the text.
    if (start < 0 || start > s->textLength || start < previous) return -1;
    if (end < start || end > static_cast<int64_t>(s->textLength) + 1) return -1;
    bool bad = false;
    const uint8_t* property = runProperty(fkp, W5P_F_Word(fod + W5FodProperty), size, &bad);
    if (bad) return -1;
    runs[j] = {static_cast<int32_t>(start), static_cast<int32_t>(end), property};
    previous = static_cast<int32_t>(start);
    startOffset = endOffset;
  }
  return static_cast<int32_t>(count);
}

// Visits the runs of pages [first, last]. A damaged page, or one the file ends before, loses its runs:
// gap is given the text between the runs kept on either side of it. With emptyIsGap a page without runs
// does the same. True when a page was damaged (not only cut off) or an empty page left text without runs.
template <typename Visit, typename Gap>
static bool walkRuns(const W5pState* s, uint32_t first, uint32_t last, uint32_t size, bool emptyIsGap, Visit&& visit,
                     Gap&& gap) {
  int32_t previous = 0;  // start of the last run kept
  int32_t covered = 0;   // end of the last run kept
  bool open = false, openedByEmpty = false, damaged = false;
  auto close = [&](int32_t to) {
    if (open && to > covered) {
      gap(covered, to);
      damaged = damaged || openedByEmpty;
    }
    open = openedByEmpty = false;
  };
  for (uint32_t k = first; k <= last; ++k) {
    const uint8_t* fkp = page(s, k);
    FkpRun runs[W5FkpMaxFods];
    int32_t count = fkp ? pageRuns(s, fkp, size, previous, runs) : -1;
    if (count < 0) {
      open = true;
      // The warning of the cut covers the pages the file ends before.
      if (fkp || !cutOff(s, static_cast<uint64_t>(k) * W5PageSize, W5PageSize)) damaged = true;
      continue;
    }
    if (count == 0 && emptyIsGap) open = openedByEmpty = true;
    for (int32_t j = 0; j < count; ++j) {
      close(std::min(runs[j].start, s->textLength));
      visit(runs[j]);
      previous = runs[j].start;
      covered = std::min(runs[j].end, s->textLength);
    }
  }
  close(s->textLength);
  return damaged;
}

static uint32_t firstCharPage(const W5pState* s) {
  return static_cast<uint32_t>((static_cast<uint64_t>(s->textLength) + W5TextOrigin + W5PageSize - 1) / W5PageSize);
}

// Reports a damaged kind of formatting page once for the document.
static void damagedPages(CnvContext* context, W5pState* s, const char* structure) {
  CMS_F_Signal(context, &W5P__STRUCDAMAGED, structure, nameOf(s));
}

// Calls mark with the start of each paragraph of [from, to) when its text is split at CR LF.
template <typename Mark>
static void splitAtMarks(const W5pState* s, int32_t from, int32_t to, Mark&& mark) {
  mark(from);
  for (int32_t i = from; i + 2 < to; ++i)
    if (s->pages[i] == W5ChReturn && s->pages[i + 1] == W5ChLineFeed) mark(i + 2);
}

static int16_t readParagraphs(CnvContext* context, W5pState* s) {
  uint32_t first = fibWord(s, W5FibParaPage);
  uint32_t last = before(fibWord(s, W5FibNotePage));
  if (first < firstCharPage(s) || (first > last && first != last + 1)) return W5P_F_Damaged(context, s, "PAP FKP");
  // Text that lost its paragraph runs is split at CR LF into paragraphs of the default properties.
  int64_t n = 0;
  walkRuns(s, first, last, W5PapSize, true, [&](const FkpRun&) { ++n; },
           [&](int32_t from, int32_t to) { splitAtMarks(s, from, to, [&](int32_t) { ++n; }); });
  s->paragraphs = static_cast<W5pParagraph*>(
      CBO_F_Malloc(context, CBO_POS(FacW5P), static_cast<uint32_t>((n + 1) * sizeof(W5pParagraph))));
  if (!s->paragraphs) return SevFatal;
  int32_t count = 0;
  auto add = [&](int32_t start, const uint8_t* property) {
    // A run that starts past the text, or covers nothing, makes no paragraph.
    if (start >= s->textLength) return;
    if (count > 0 && s->paragraphs[count - 1].start == start) --count;
    W5pParagraph& p = s->paragraphs[count++];
    p.start = start;
    p.end = s->textLength;
    p.footnote = 0;
    overlay(p.pap, s->defaultPap, W5PapSize, property);
  };
  bool damaged = walkRuns(s, first, last, W5PapSize, true, [&](const FkpRun& run) { add(run.start, run.property); },
                          [&](int32_t from, int32_t to) { splitAtMarks(s, from, to, [&](int32_t at) { add(at, nullptr); }); });
  if (damaged) damagedPages(context, s, "PAP FKP");
  // Each paragraph's text runs up to the start of the next.
  for (int32_t i = 0; i + 1 < count; ++i) s->paragraphs[i].end = s->paragraphs[i + 1].start;
  s->paragraphs[count].start = s->paragraphs[count].end = s->textLength;
  s->paragraphCount = count;
  return 0;
}

static int16_t readRuns(CnvContext* context, W5pState* s) {
  uint32_t first = firstCharPage(s);
  uint32_t last = static_cast<uint32_t>(fibWord(s, W5FibParaPage)) - 1;
  // Text that lost its character runs takes one run of the default properties.
  int64_t n = 0;
  walkRuns(s, first, last, W5ChpSize, false, [&](const FkpRun&) { ++n; }, [&](int32_t, int32_t) { ++n; });
  s->runs = static_cast<W5pRun*>(CBO_F_Malloc(context, CBO_POS(FacW5P), static_cast<uint32_t>((n + 1) * sizeof(W5pRun))));
  if (!s->runs) return SevFatal;
  int32_t count = 0;
  auto add = [&](int32_t start, const uint8_t* property) {
    if (start >= s->textLength) return;
    // A later run at the same start replaces an empty one.
    if (count > 0 && s->runs[count - 1].start == start) --count;
    W5pRun& r = s->runs[count++];
    r.start = start;
    r.end = s->textLength;
    overlay(r.chp, s->defaultChp, W5ChpSize, property);
  };
  bool damaged = walkRuns(s, first, last, W5ChpSize, false, [&](const FkpRun& run) { add(run.start, run.property); },
                          [&](int32_t from, int32_t) { add(from, nullptr); });
  if (damaged) damagedPages(context, s, "CHP FKP");
  for (int32_t i = 0; i + 1 < count; ++i) s->runs[i].end = s->runs[i + 1].start;
  s->runCount = count;
  return 0;
}

// ---- Sections ----

static int16_t readSections(CnvContext* context, W5pState* s) {
  uint16_t b = before(fibWord(s, W5FibSectionPage));
  uint16_t d = before(fibWord(s, W5FibNextPage));
  uint32_t count = 0;
  const uint8_t* table = nullptr;
  // A section table on page 1 or not before the next page is no table: one section with the default SEP.
  // So is one that the file ends before.
  uint64_t offset = static_cast<uint64_t>(b + 1) * W5PageSize;
  if (b != 0 && b < d) {
    table = at(s, offset, W5SetbEntries);
    if (table) count = W5P_F_Word(table + W5SetbCount);
    uint64_t size = W5SetbEntries + static_cast<uint64_t>(count) * W5SetbEntrySize;
    if (!table || !at(s, offset, size)) {
      if (!cutOff(s, offset, size)) return W5P_F_Damaged(context, s, "SETB");
      table = nullptr;
      count = 0;
    }
  }
  uint32_t slots = count ? count : 1;
  s->sections = static_cast<W5pSection*>(CBO_F_Malloc(context, CBO_POS(FacW5P), slots * sizeof(W5pSection)));
  if (!s->sections) return SevFatal;
  std::memset(s->sections, 0, slots * sizeof(W5pSection));
  int32_t kept = 0;
  int64_t previousEnd = 0;
  for (uint32_t i = 0; i < slots; ++i) {
    const uint8_t* entry = table && count ? table + W5SetbEntries + i * W5SetbEntrySize : nullptr;
    int64_t start = i == 0 ? 0 : previousEnd - 1;
    if (entry) previousEnd = W5P_F_Long(entry + W5SetbEnd);
    const uint8_t* rec = nullptr;
    if (entry && W5P_F_Long(entry + W5SetbSep) != W5DefaultSep) {
      uint32_t sep = W5P_F_Long(entry + W5SetbSep);
      rec = at(s, sep, 1);
      uint64_t size = rec ? 1 + std::min<uint64_t>(rec[0], W5SepSize) : 1;
      if (!rec || !at(s, sep, size)) {
        // A SEP that the file ends before leaves the section the default one.
        if (!cutOff(s, sep, size)) return W5P_F_Damaged(context, s, "SEP");
        rec = nullptr;
      }
    }
    // A section whose mark would lie outside the text, or not after the start of the one before, is dropped.
    if (i > 0 && (start < 0 || start >= s->textLength || start <= s->sections[kept - 1].start)) continue;
    W5pSection& section = s->sections[kept++];
    section.start = static_cast<int32_t>(start);
    overlay(section.sep, s->defaultSep, W5SepSize, rec);
  }
  // A last section that starts at the very end of the text holds nothing.
  if (kept > 1 && s->sections[kept - 1].start >= s->textLength - 1) --kept;
  // Each later section's mark ends the paragraph before it.
  for (int32_t i = 1; i < kept; ++i) s->pages[s->sections[i].start] = W5ChReturn;
  s->sectionCount = kept;
  return 0;
}

// ---- Footnotes ----

// The paragraph whose text range holds the position, or -1.
static int32_t paragraphAt(const W5pState* s, int32_t position) {
  int32_t lo = 0, hi = s->paragraphCount - 1, found = -1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (s->paragraphs[mid].start <= position) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found >= 0 && position < s->paragraphs[found].end ? found : -1;
}

static int16_t readFootnotes(CnvContext* context, W5pState* s) {
  uint16_t notePage = fibWord(s, W5FibNotePage);
  if (notePage <= 1 || notePage == fibWord(s, W5FibSepPage)) return 0;
  uint64_t offset = static_cast<uint64_t>(notePage) * W5PageSize;
  const uint8_t* table = at(s, offset, W5FntbEntries);
  uint32_t count = table ? W5P_F_Word(table + W5FntbCount) : 0;
  uint64_t size = W5FntbEntries + static_cast<uint64_t>(count) * W5FntbEntrySize;
  if (!table || !at(s, offset, size)) {
    // Notes whose table the file ends before stay where their text stands.
    if (cutOff(s, offset, size)) return 0;
    return W5P_F_Damaged(context, s, "FNTB");
  }
  if (count < 2) return 0;
  s->footnotes = static_cast<W5pFootnote*>(CBO_F_Malloc(context, CBO_POS(FacW5P), (count - 1) * sizeof(W5pFootnote)));
  if (!s->footnotes) return SevFatal;
  int32_t n = 0;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const uint8_t* entry = table + W5FntbEntries + i * W5FntbEntrySize;
    uint32_t reference = W5P_F_Long(entry + W5FntbReference);
    uint32_t first = W5P_F_Long(entry + W5FntbText);
    uint32_t next = W5P_F_Long(entry + W5FntbEntrySize + W5FntbText);
    if (reference >= static_cast<uint32_t>(s->textLength)) return W5P_F_Damaged(context, s, "FNTB");
    if (first >= static_cast<uint32_t>(s->textLength)) continue;
    uint32_t last = next == 0 || next < first ? static_cast<uint32_t>(s->textLength) - 1 : next - 1;
    if (last >= static_cast<uint32_t>(s->textLength)) last = static_cast<uint32_t>(s->textLength) - 1;
    // A note whose range holds no character moves nothing.
    if (next == first) continue;
    int32_t p0 = paragraphAt(s, static_cast<int32_t>(first));
    int32_t p1 = paragraphAt(s, static_cast<int32_t>(last));
    if (p0 < 0 || p1 < p0) continue;
    for (int32_t p = p0; p <= p1; ++p) {
      // A paragraph that two notes claim is a damaged table.
      if (s->paragraphs[p].footnote) return W5P_F_Damaged(context, s, "FNTB");
      s->paragraphs[p].footnote = n + 1;
    }
    s->footnotes[n++] = {static_cast<int32_t>(reference), p0, p1};
  }
  s->footnoteCount = n;
  // A reference inside a note's own text (or another note's) would move a note below itself.
  for (int32_t i = 0; i < n; ++i) {
    int32_t p = paragraphAt(s, s->footnotes[i].reference);
    if (p < 0 || s->paragraphs[p].footnote) return W5P_F_Damaged(context, s, "FNTB");
  }
  return 0;
}

// ---- Entry ----

static int16_t checkFib(CnvContext* context, W5pState* s, FILE* stream) {
  size_t n = std::fread(s->fib, 1, W5PageSize, stream);
  if (n < W5PageSize) {
    if (streamSize(stream) == 0) return CMS_F_Signal(context, &W5P__NOTWORDDOC, nameOf(s));
    return W5P_F_Damaged(context, s, "FIB");
  }
  uint16_t ident = fibWord(s, W5FibIdent);
  if ((ident != W5IdentWord5 && ident != W5IdentWord5Other) || fibWord(s, W5FibTool) != W5ToolWord)
    return CMS_F_Signal(context, &W5P__NOTWORDDOC, nameOf(s));
  if (s->fib[W5FibFlags] & W5FlagAutosave) return CMS_F_Signal(context, &W5P__DOCISASAV, nameOf(s));
  // Word 4 and Windows Write share the layout: they are read after a word to the user.
  if (s->fib[W5FibVersion] < W5VersionWord5) CMS_F_Signal(context, &W5P__DOCISOLD, nameOf(s));
  uint32_t textEnd = W5P_F_Long(s->fib + W5FibTextEnd);
  if (textEnd < W5TextOrigin) return W5P_F_Damaged(context, s, "FIB");
  s->textLength = static_cast<int32_t>(textEnd - W5TextOrigin);
  return 0;
}

static int16_t readDocument(CnvContext* context, W5pState* s, FILE* stream, const char* sourceName) {
  W5P_F_ReadFontMap(context, sourceName);
  if (int16_t r = checkFib(context, s, stream)) return r;
  if (int16_t r = readPages(context, s, stream)) return r;
  if (static_cast<uint64_t>(s->textLength) > bufferBytes(s)) return W5P_F_Damaged(context, s, "text");
  W5P_F_ReadLanguageOptions(sourceName, context);
  s->root = CTM_F_CreateLanguage(context, nullptr, s->docLanguage);
  if (!s->root) return SevFatal;
  CTM_F_ReplaceLabel(context, s->root, rootLabel);
  const W5PropertySet& set =
      s->applLanguage == CtmLangGerman || s->applLanguage == CtmLangSwissGerman ? W5DefaultsA : W5DefaultsB;
  s->defaultPap = set.pap.data();
  s->defaultChp = set.chp.data();
  s->defaultSep = set.sep.data();
  s->tabWidth = fibWord(s, W5FibTabWidth) ? fibWord(s, W5FibTabWidth) : static_cast<uint16_t>(W5DefaultTabWidth);
  if (int16_t r = readSections(context, s)) return r;
  if (int16_t r = readParagraphs(context, s)) return r;
  if (int16_t r = readRuns(context, s)) return r;
  if (int16_t r = readFootnotes(context, s)) return r;
  if (W5P_F_Failed(context)) return SevFatal;
  return W5P_F_BuildTree(context, s);
}

int16_t W5P_F_ReadDocument(FILE* stream, const char* sourceName, CtmNode** treeRoot, CnvContext* context) {
  if (treeRoot) *treeRoot = nullptr;
  if (!context || !stream) return SevError;
  auto* state = static_cast<W5pState*>(CBO_F_Malloc(context, CBO_POS(FacW5P), sizeof(W5pState)));
  if (!state) return SevFatal;
  std::memset(state, 0, sizeof *state);
  state->sourceName = sourceName;
  context->readerState = state;
  int16_t result = readDocument(context, state, stream, sourceName);
  if (result == 0 && W5P_F_Failed(context)) result = SevFatal;
  if (result != 0) return result;
  // The tree is the framework's from here; the state goes at once.
  if (treeRoot) *treeRoot = state->root;
  state->root = nullptr;
  W5P_F_Dispose(context);
  return 0;
}

// ---- Release ----

static void release(CnvContext* context, void* pointer) {
  if (pointer) CBO_F_Free(context, pointer, W5P_SOURCE, __LINE__);
}

int16_t W5P_F_Dispose(CnvContext* context) {
  if (!context || !context->readerState) return 0;
  auto* s = static_cast<W5pState*>(context->readerState);
  if (s->placing) CTM_F_DisposeTree(context, s->placing);
  if (s->pending) CTM_F_DisposeTree(context, s->pending);
  if (s->root) CTM_F_DisposeTree(context, s->root);
  if (s->flags & W5FontNamesOwned) release(context, const_cast<char**>(s->fontNames));
  release(context, s->pages);
  release(context, s->sections);
  release(context, s->paragraphs);
  release(context, s->runs);
  release(context, s->specials);
  release(context, s->footnotes);
  release(context, s->noteOrder);
  release(context, s->pictureText);
  CBO_F_Free(context, s, W5P_SOURCE, __LINE__);
  context->readerState = nullptr;
  return 0;
}
