// Word 5 writer entry: the writer state, the character and paragraph run pages, and the file written page by page.
#include "w5/w5b.h"

#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/csi.h"
#include "w5/w5b_int.h"

// Turns a document tree into a Word 5 file in two stages: the tree walk collects text and property
// runs in memory, then the file is written front to back in 128-byte pages. Both stages share one
// state, which hangs on the context and is released on every way out. The header comes first but
// names the pages of the later parts, so the runs are packed and the layout is computed before the
// first byte goes out. Output passes through one page buffer, and flushing it after each part
// makes the next part start on a page boundary.
CMS_MESSAGE(W5B__FONTNOTF, SevError, CmsScreenLog, 0, "Font \"%s\" not found in Fonttable.");
CMS_MESSAGE(W5B__FILNOTWRIT, SevError, CmsScreenLog, 0, "Unable to write %d bytes to file: \"%s\".");
CMS_MESSAGE(W5B__IMGFILCREAT, SevInfo, CmsScreenLog, 0, "%s image file \"%s\" created.");
CMS_MESSAGE(W5B__IMGFILNOTWRIT, SevError, CmsScreenLog, 0, "only %ld of %ld bytes written to image-file: \"%s\".");
CMS_MESSAGE(W5B__IMGFILNOP, SevError, CmsScreenLog, 0, "Unable to open image file: \"%s\".");
CMS_MESSAGE(W5B__DOCTOOLONG, SevError, CmsScreenLog, 0,
            "Document \"%s\" too long for a Word 5 file: %lu bytes of text, the page numbers end at %lu.");

static const char styleSheetName[] = "STANDARD.DFV";
static const char printerName[] = "PSCRIPT";
static const uint8_t fibBytes6C[] = {0x40, 0x00, 0xF3, 0x4F};
static const uint8_t fibBytes72[] = {0x50, 0x88};
enum : uint32_t { FibNextPageCopy = 0x1C, Fib6C = 0x6C, Fib72 = 0x72, Fib76 = 0x76, Fib78 = 0x78, Fib7C = 0x7C };
// The length byte of a section record does not count itself, hence the size less one.
enum : uint8_t { PadFill = 0xDC, SepRecordLength = W5SepSize - 1 };
// Bytes of a formatting page the descriptors and records may use, and the fixed cost of closing it.
enum : uint32_t { FkpRoom = 123, FkpReserve = 13 };
// The last page number a file header can name.
enum : uint32_t { LastPageNumber = 0xFFFF };

W5bState* W5B_F_State(CnvContext* context) { return static_cast<W5bState*>(context->writerState); }

// ---- Growing byte arrays ----

void W5B_F_Append(CnvContext* context, W5bBytes* bytes, const void* data, uint32_t count) {
  if (bytes->size + count > bytes->capacity) {
    // Capacity doubles from 256 until the request fits: a size of 250 plus 300 more bytes needs
    // 550, so the array grows to 1024.
    uint32_t capacity = bytes->capacity ? bytes->capacity : 256;
    while (capacity < bytes->size + count) capacity *= 2;
    void* grown = CBO_F_Realloc(context, bytes->data, capacity, W5B_SOURCE, __LINE__);
    // The array keeps its old block and size here, so a caller notices the refusal only by
    // comparing the size before and after, as W5B_F_AddRun does.
    if (!grown) return;
    bytes->data = static_cast<uint8_t*>(grown);
    bytes->capacity = capacity;
  }
  // An array that has never grown has a null data pointer, which memcpy must not be given even for
  // zero bytes.
  if (count) std::memcpy(bytes->data + bytes->size, data, count);
  bytes->size += count;
}

void W5B_F_FreeBytes(CnvContext* context, W5bBytes* bytes) {
  if (bytes->data) CBO_F_Free(context, bytes->data, W5B_SOURCE, __LINE__);
  *bytes = W5bBytes{};
}

static void put16(uint8_t* at, uint32_t value) { W5_F_PutWord(at, static_cast<uint16_t>(value)); }
static void put32(uint8_t* at, uint32_t value) {
  put16(at, value & 0xFFFF);
  put16(at + 2, value >> 16);
}
static int32_t get32(const uint8_t* at) {
  // The top byte is widened to unsigned before the shift, because 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// ---- Runs ----

static uint32_t recordSize(const W5bBuilder* b) { return 4 + b->propertySize; }

// A record is a 4-byte start followed by the properties, and the pointer lands behind the start:
// for 8-byte character properties, run 2 gives 2 * 12 + 4 = 28. The pointer holds only until the
// next run is added, since growing may move the array.
uint8_t* W5B_F_RunProperties(W5bBuilder* builder, int32_t index) {
  return builder->runs.data + static_cast<uint32_t>(index) * recordSize(builder) + 4;
}

int32_t W5B_F_RunStart(W5bBuilder* builder, int32_t index) { return get32(W5B_F_RunProperties(builder, index) - 4); }

int32_t W5B_F_AddRun(CnvContext* context, W5bBuilder* builder, const uint8_t* properties) {
  int32_t at = static_cast<int32_t>(W5B_F_State(context)->text.size);
  if (builder->runCount > 0) {
    int32_t last = static_cast<int32_t>(builder->runCount - 1);
    uint8_t* record = W5B_F_RunProperties(builder, last) - 4;
    // No text since the latest run began: the new run replaces it.
    if (get32(record) >= at) {
      std::memcpy(record + 4, properties, builder->propertySize);
      return last;
    }
  }
  // The record goes in whole or not at all, so records never lose their alignment.
  uint8_t record[4 + W5PapSize];
  put32(record, static_cast<uint32_t>(at));
  // The buffer is sized for paragraph properties, the larger kind, so both builders fit.
  std::memcpy(record + 4, properties, builder->propertySize);
  uint32_t size = builder->runs.size;
  W5B_F_Append(context, &builder->runs, record, recordSize(builder));
  // Without memory the latest run simply goes on over the new text, and its index is returned; -1
  // means there is no run at all.
  if (builder->runs.size == size) return builder->runCount ? static_cast<int32_t>(builder->runCount - 1) : -1;
  return static_cast<int32_t>(builder->runCount++);
}

// Writes the page's descriptors and records: property offsets then count from byte 4 of the page.
static void closePage(CnvContext* context, W5bBuilder* b, uint8_t* page, const uint8_t* fods, uint32_t count,
                      const uint8_t* records, uint32_t used) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* fod = page + W5FkpFods + i * W5FodSize;
    std::memcpy(fod, fods + i * W5FodSize, W5FodSize);
    uint16_t offset = static_cast<uint16_t>(fods[i * W5FodSize + W5FodProperty] |
                                            fods[i * W5FodSize + W5FodProperty + 1] << 8);
    // The offsets were counted from the first record, but the records follow the descriptors,
    // whose number is known only now. With two character runs, offsets 0 and 9 become 12 and 21.
    put16(fod + W5FodProperty, offset + W5FodSize * count);
  }
  std::memcpy(page + W5FkpFods + W5FodSize * count, records, used);
  page[W5FkpCount] = static_cast<uint8_t>(count);
  // Only whole pages are appended, so W5B_F_WriteFile can divide the size of the array by the page
  // size to number the parts.
  W5B_F_Append(context, &b->pages, page, W5PageSize);
}

// A run's end is the start of the next run, so each descriptor is completed one step late and the
// last one takes the text length. Pages are added to those already there, so pack each builder
// once only.
void W5B_F_FlushFkp(CnvContext* context, W5bBuilder* b, int32_t textLength) {
  uint8_t page[W5PageSize] = {};  // the first page of a kind is zero-filled
  uint8_t fods[W5PageSize], records[W5PageSize];
  uint32_t count = 0, used = 0;
  put32(page + W5FkpFirstChar, W5TextOrigin);
  for (uint32_t i = 0; i < b->runCount; ++i) {
    const uint8_t* run = b->runs.data + i * recordSize(b);
    uint32_t start = static_cast<uint32_t>(get32(run)) + W5TextOrigin;
    // The first run of a page is taken untested. Character runs cost 6 + 9 bytes each: with six on
    // the page 90 + 8 + 13 = 111 still passes, with seven 126 closes it. A paragraph run costs 6 +
    // 109, so each gets a page of its own.
    if (count > 0 && W5FodSize * count + used + b->propertySize + FkpReserve > FkpRoom) {
      // The same position ends this page and begins the next, so the pages cover the text without
      // a gap.
      put32(fods + (count - 1) * W5FodSize + W5FodEnd, start);
      closePage(context, b, page, fods, count, records, used);
      std::memset(page, PadFill, sizeof page);
      put32(page + W5FkpFirstChar, start);
      count = used = 0;
    } else if (count > 0) {
      put32(fods + (count - 1) * W5FodSize + W5FodEnd, start);
    }
    put16(fods + count * W5FodSize + W5FodProperty, used);
    // Each record starts with its length, which is why it takes one byte more than its properties.
    records[used] = static_cast<uint8_t>(b->propertySize);
    std::memcpy(records + used + 1, run + 4, b->propertySize);
    used += 1 + b->propertySize;
    ++count;
  }
  if (count > 0) put32(fods + (count - 1) * W5FodSize + W5FodEnd, static_cast<uint32_t>(textLength) + W5TextOrigin);
  // The last page is closed even when there are no runs, so each kind takes up at least one page.
  closePage(context, b, page, fods, count, records, used);
}

// ---- Output pages ----

int16_t W5B_F_FlushPage(CnvContext* context, uint8_t fill) {
  W5bState* s = W5B_F_State(context);
  if (s->outFill == 0) return 0;
  std::memset(s->outPage + s->outFill, fill, W5PageSize - s->outFill);
  // The buffer is emptied before the result is known: a page that fails is dropped and not tried
  // again.
  s->outFill = 0;
  size_t written = std::fwrite(s->outPage, 1, W5PageSize, s->stream);
  ++s->pagesWritten;
  if (written == W5PageSize) return 0;
  // One report is enough: every later page fails the same way.
  if (!s->writeFailed) CMS_F_Signal(context, &W5B__FILNOTWRIT, static_cast<int>(W5PageSize), s->destinationName);
  // The flag stays set, so callers may ignore the returned code: W5B_F_WriteFile looks at it at
  // the end.
  s->writeFailed = 1;
  return SevError;
}

int16_t W5B_F_WriteBytes(const void* data, uint32_t count, CnvContext* context) {
  W5bState* s = W5B_F_State(context);
  const uint8_t* from = static_cast<const uint8_t*>(data);
  while (count > 0) {
    uint32_t n = W5PageSize - s->outFill;
    if (n > count) n = count;
    std::memcpy(s->outPage + s->outFill, from, n);
    s->outFill += n;
    from += n;
    count -= n;
    // A full page goes out at once, so the buffer has room again whenever the loop goes round and
    // each step takes at least one byte.
    if (s->outFill == W5PageSize) {
      int16_t r = W5B_F_FlushPage(context);
      if (r > SevWarning) return r;
    }
  }
  return 0;
}

int16_t W5B_F_WriteByte(uint8_t byte, CnvContext* context) { return W5B_F_WriteBytes(&byte, 1, context); }

// Rounds up without adding to the argument first: 128 bytes give 1 page, 130 give 2, and 0 gives
// none.
uint32_t W5B_F_PageCount(uint32_t bytes) { return bytes / W5PageSize + (bytes % W5PageSize ? 1 : 0); }

// ---- The file ----

void W5B_F_PutFib(uint8_t* page, const W5bLayout& l, uint16_t tabWidth) {
  std::memset(page, 0, W5PageSize);
  put16(page + W5FibIdent, W5IdentWord5);
  put16(page + W5FibTool, W5ToolWord);
  // The size of the array includes the closing NUL, which is copied too.
  std::memcpy(page + W5FibStyleName, styleSheetName, sizeof styleSheetName);
  std::memcpy(page + W5FibPrinter, printerName, sizeof printerName);
  std::memcpy(page + Fib6C, fibBytes6C, sizeof fibBytes6C);
  put16(page + W5FibTabWidth, tabWidth ? tabWidth : uint16_t{W5DefaultTabWidth});
  std::memcpy(page + Fib72, fibBytes72, sizeof fibBytes72);
  page[W5FibVersion] = W5VersionWord5;
  put32(page + W5FibTextEnd, l.textLength + W5TextOrigin);
  // These fields keep 16 bits only. W5B_F_WriteFile has already refused any layout whose last page
  // number is larger.
  put16(page + W5FibParaPage, l.paraPage);
  put16(page + W5FibNotePage, l.notePage);
  put16(page + W5FibSepPage, l.sepPage);
  put16(page + W5FibSectionPage, l.sectionPage);
  put16(page + W5FibNextPage, l.nextPage);
  put16(page + FibNextPageCopy, l.nextPage);
}

static void writeWord(CnvContext* c, uint32_t value) {
  uint8_t b[2];
  put16(b, value);
  W5B_F_WriteBytes(b, 2, c);
}
static void writeLong(CnvContext* c, uint32_t value) {
  uint8_t b[4];
  put32(b, value);
  W5B_F_WriteBytes(b, 4, c);
}

static void writeFootnotes(CnvContext* c, W5bState* s) {
  // The count includes the closing entry. With the two count words the table takes 4 + 8 * entries
  // bytes, the same sum W5B_F_WriteFile uses to reserve its pages, so change both together.
  uint32_t entries = static_cast<uint32_t>(s->footnoteCount) + 1;
  writeWord(c, entries);
  writeWord(c, entries);
  for (int32_t i = 0; i < s->footnoteCount; ++i) {
    // Positions here count from the start of the text, without the W5TextOrigin that the run pages
    // and the header add.
    writeLong(c, static_cast<uint32_t>(s->footnotes[i].reference));
    writeLong(c, static_cast<uint32_t>(s->footnotes[i].text));
  }
  // The closing entry: the last note's text ends before the document's last character.
  writeLong(c, s->text.size);
  writeLong(c, s->text.size - 1);
  W5B_F_FlushPage(c);
}

static void writeSections(CnvContext* c, W5bState* s, uint32_t sepPage, int32_t lastEnd) {
  for (int32_t i = 0; i < s->sectionCount; ++i) {
    W5bSection& sec = s->sections[i];
    // Three records share a page; the fourth starts the next one.
    sec.sepPosition = (sepPage + static_cast<uint32_t>(i) / 3) * W5PageSize + (static_cast<uint32_t>(i) % 3) * W5SepSize;
    W5B_F_WriteByte(SepRecordLength, c);
    W5B_F_WriteBytes(sec.sep, SepRecordLength, c);
    // Has to agree with the division by three above, or the stored positions would miss their
    // records.
    if (i % 3 == 2) W5B_F_FlushPage(c);
  }
  // Does nothing when the number of sections is a multiple of three, as the buffer is then already
  // empty.
  W5B_F_FlushPage(c);
  uint32_t entries = static_cast<uint32_t>(s->sectionCount) + 1;
  writeWord(c, entries);
  writeWord(c, entries);
  for (int32_t i = 0; i < s->sectionCount; ++i) {
    // An entry is 4 + 2 + 4 bytes, which W5SetbEntrySize must match in the page count of
    // W5B_F_WriteFile.
    writeLong(c, static_cast<uint32_t>(s->sections[i].end));
    writeWord(c, 0);
    writeLong(c, s->sections[i].sepPosition);
  }
  writeLong(c, static_cast<uint32_t>(lastEnd) + 1);
  writeWord(c, 0);
  writeLong(c, W5DefaultSep);
  W5B_F_FlushPage(c);
}

int16_t W5B_F_WriteFile(CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  int32_t length = static_cast<int32_t>(s->text.size);
  // Packing comes first because the layout needs the number of pages of each kind.
  W5B_F_FlushFkp(c, &s->chp, length);
  W5B_F_FlushFkp(c, &s->pap, length);
  // The header takes page 0 and the text follows: 300 bytes fill pages 1 to 3, and (300 + 255) /
  // 128 gives 4. The sums are 64-bit so that they cannot wrap before the limit is checked.
  uint64_t charPage = (static_cast<uint64_t>(s->text.size) + 2 * W5PageSize - 1) / W5PageSize;
  uint64_t paraPage = charPage + s->chp.pages.size / W5PageSize;
  uint64_t notePage = paraPage + s->pap.pages.size / W5PageSize;
  uint64_t sepPage = notePage;
  // Without notes the note page and the section page stay equal, which marks the part as absent.
  // Fifteen notes need 8 * 16 + 4 = 132 bytes, so two pages.
  if (s->footnoteCount > 0) sepPage += W5B_F_PageCount(8 * (static_cast<uint32_t>(s->footnoteCount) + 1) + 4);
  uint64_t sectionPage = sepPage, nextPage = sepPage;
  // The last section ends with the text, notes and all, and the closing entry one further, as in the
  // files Word writes: a reader then finds no section behind the last.
  int32_t lastEnd = length;
  if (s->sectionCount > 0) {
    // The walk sets a section's end only when the next section begins, so the last one is still
    // open here.
    s->sections[s->sectionCount - 1].end = lastEnd;
    sectionPage = sepPage + (static_cast<uint32_t>(s->sectionCount) + 2) / 3;
    nextPage = sectionPage + (W5SetbEntrySize * (static_cast<uint32_t>(s->sectionCount) + 1) + 4) / W5PageSize + 1;
  }
  // Wrapped page numbers would send a reader to the wrong pages: such a document is not written.
  if (nextPage > LastPageNumber || s->textWanted > s->text.size) {
    // Nothing has been written at this point. The wanted count also exceeds the text when an
    // append was refused for lack of memory, so a text with gaps is refused as well.
    CMS_F_Signal(c, &W5B__DOCTOOLONG, s->destinationName, static_cast<unsigned long>(s->textWanted),
                 static_cast<unsigned long>(LastPageNumber));
    return SevError;
  }
  W5bLayout l{s->text.size, static_cast<uint32_t>(charPage), static_cast<uint32_t>(paraPage),
           static_cast<uint32_t>(notePage), static_cast<uint32_t>(sepPage), static_cast<uint32_t>(sectionPage),
           static_cast<uint32_t>(nextPage)};
  uint8_t fib[W5PageSize];
  W5B_F_PutFib(fib, l, s->tabWidth);
  // The header fills the buffer exactly and goes out at once, leaving it empty for the text.
  W5B_F_WriteBytes(fib, W5PageSize, c);
  W5B_F_WriteBytes(s->text.data, s->text.size, c);
  // The first text block is zero-filled when it is made, every later one 0xDC-filled.
  W5B_F_FlushPage(c, s->text.size <= W5PageSize ? 0 : PadFill);
  // From here on the order must be that of the page numbers computed above. The packed pages are
  // whole, so no flush is needed between the two kinds.
  W5B_F_WriteBytes(s->chp.pages.data, s->chp.pages.size, c);
  W5B_F_WriteBytes(s->pap.pages.data, s->pap.pages.size, c);
  if (s->footnoteCount > 0) writeFootnotes(c, s);
  if (s->sectionCount > 0) writeSections(c, s, l.sepPage, lastEnd);
  // What stays in the stream's buffer counts only once it is flushed without error.
  if (std::fflush(s->stream) != 0 || std::ferror(s->stream)) {
    if (!s->writeFailed) CMS_F_Signal(c, &W5B__FILNOTWRIT, static_cast<int>(W5PageSize), s->destinationName);
    s->writeFailed = 1;
  }
  // A picture file that could not be written completely sets the same flag, so the document then
  // counts as failed too.
  return s->writeFailed ? SevError : 0;
}

void W5B_F_Dispose(CnvContext* c) {
  W5bState* s = c ? W5B_F_State(c) : nullptr;
  if (!s) return;
  if (s->imageDirectory) CBO_F_Free(c, s->imageDirectory, W5B_SOURCE, __LINE__);
  // The frames saved in the notes hold no deferred text, since copying a frame clears it, so
  // freeing the array is enough.
  if (s->footnotes) CBO_F_Free(c, s->footnotes, W5B_SOURCE, __LINE__);
  if (s->sections) CBO_F_Free(c, s->sections, W5B_SOURCE, __LINE__);
  if (s->heads) CBO_F_Free(c, s->heads, W5B_SOURCE, __LINE__);
  W5B_F_FreeBytes(c, &s->chp.runs);
  W5B_F_FreeBytes(c, &s->chp.pages);
  W5B_F_FreeBytes(c, &s->pap.runs);
  W5B_F_FreeBytes(c, &s->pap.pages);
  W5B_F_FreeBytes(c, &s->text);
  while (s->frame) {
    // The link has to be read before its frame is freed.
    W5bFrame* parent = s->frame->parent;
    W5B_F_FreeBytes(c, &s->frame->deferred);
    CBO_F_Free(c, s->frame, W5B_SOURCE, __LINE__);
    s->frame = parent;
  }
  CBO_F_Free(c, s, W5B_SOURCE, __LINE__);
  // With the pointer cleared, a second call finds no state and returns.
  c->writerState = nullptr;
}

// ---- Entry ----

static int16_t writeDocument(FILE* stream, const char* destinationName, CtmNode* root, CnvContext* c) {
  auto* s = static_cast<W5bState*>(CBO_F_Malloc(c, CBO_POS(FacW5B), sizeof(W5bState)));
  if (!s) return SevFatal;
  // All zero is the starting value of the fields, arrays included; a new field that needs another
  // one is set below.
  std::memset(s, 0, sizeof *s);
  // Attached before anything else is allocated, so that the caller's W5B_F_Dispose finds whatever
  // exists when a later step fails.
  c->writerState = s;
  s->stream = stream;
  // Only the pointer is kept, so the name must outlive the call.
  s->destinationName = destinationName ? destinationName : "";
  char node[CsiPartSize], device[CsiPartSize], directory[CsiPartSize], name[CsiPartSize], type[CsiPartSize],
      version[CsiPartSize];
  CSI_F_SplitFileSpec(s->destinationName, node, device, directory, name, type, version);
  std::snprintf(s->baseName, sizeof s->baseName, "%s", name);
  // Zero is a valid run index and text position, so "none" has to be -1.
  s->paragraphRun = -1;
  s->footnoteMark = -1;
  // The property sizes fix the record length and must be set before the walk adds its first run.
  s->chp.propertySize = W5ChpSize;
  s->pap.propertySize = W5PapSize;
  auto* frame = static_cast<W5bFrame*>(CBO_F_Malloc(c, CBO_POS(FacW5B), sizeof(W5bFrame)));
  if (!frame) return SevFatal;
  std::memset(frame, 0, sizeof *frame);
  // This frame has no parent and no Block: the one ends the release loop, the other ends the walk
  // of the main text.
  s->frame = frame;
  // Property set A throughout, with its style sheet named in the file header.
  std::memcpy(frame->chp, W5DefaultsA.chp.data(), W5ChpSize);
  std::memcpy(frame->pap, W5DefaultsA.pap.data(), W5PapSize);
  frame->savedFont = -1;
  frame->table = W5B_F_Table(CtmCharSetLatin1);
  // The walk returns no result: text it could not keep shows up in W5B_F_WriteFile as a difference
  // between wanted and stored bytes.
  W5B_F_WalkDocument(c, root);
  return W5B_F_WriteFile(c);
}

int16_t W5B_F_WriteDocument(FILE* stream, const char* destinationName, CtmNode** treeRoot, CnvContext* context) {
  if (!context || !stream) return SevError;
  int16_t result;
  try {
    // A missing tree is no error: the walk still opens a paragraph and ends it, giving an empty
    // document.
    result = writeDocument(stream, destinationName, treeRoot ? *treeRoot : nullptr, context);
  } catch (...) {
    // A fatal message unwinds to the framework's recovery point: the state goes first.
    W5B_F_Dispose(context);
    throw;
  }
  W5B_F_Dispose(context);
  return result;
}
