// WordPerfect file prefix: the header check, the walk of the index blocks and the packet statistics.
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpp_int.h"

static uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static uint32_t dword(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

static const uint8_t wpMagic[4] = {0xFF, 'W', 'P', 'C'};

static void readHeader(const uint8_t* p, WpFileHeader* h) {
  std::memcpy(h->magic, p + WpHdrMagic, sizeof h->magic);
  h->documentOffset = dword(p + WpHdrDocOffset);
  h->product = p[WpHdrProduct];
  h->fileType = p[WpHdrFileType];
  h->majorVersion = p[WpHdrMajor];
  h->minorVersion = p[WpHdrMinor];
  h->encryption = word(p + WpHdrEncryption);
  h->reserved = word(p + WpHdrEncryption + 2);
}

static void readIndexHeader(const uint8_t* p, WpIndexHeader* h) {
  h->flags = word(p + WpIdxFlags);
  h->count = word(p + WpIdxCount);
  h->size = word(p + WpIdxSize);
  h->next = dword(p + WpIdxNext);
}

static void readIndexEntry(const uint8_t* p, WpIndexEntry* e) {
  e->type = word(p + WpEntType);
  e->length = dword(p + WpEntLength);
  e->offset = dword(p + WpEntOffset);
}

// The statistics line of a packet type.
static WpPacketLine packetLine(uint16_t type) {
  switch (type) {
    case 1: return WpStatSummary;
    case 3: return WpStatInitialCodes;
    case 6: return WpStatFlags;
    case 7: return WpStatFontPool;
    case 8: return WpStatGraphic;
    case 9: return WpStatHash;
    case 10: return WpStatFontList;
    case 12: return WpStatPrinter;
    case 0xFFFF: return WpStatDeleted;
    default: break;
  }
  if (type == 2 || type == 4 || type == 5 || type == 11 || (type >= 13 && type <= 255)) return WpStatReserved;
  if (type >= 0x100 && type <= 0x1FF) return WpStatStyle;
  if (type >= 0x200 && type <= 0x2FF) return WpStatPostScript;
  return WpStatUnknown;
}

// Records one live entry; false when its packet does not lie inside the file.
static bool takeEntry(WpState* state, const WpIndexEntry* e, uint32_t size) {
  WpPacketLine line = packetLine(e->type);
  state->stats.count[line] += 1;
  // Lengths of a damaged index are any 32-bit values: their sum wraps as the 32-bit field does.
  state->stats.bytes[line] = static_cast<int32_t>(static_cast<uint32_t>(state->stats.bytes[line]) + e->length);
  if (e->offset > size || e->length > size - e->offset) return false;
  uint8_t* packet = state->image + e->offset;
  switch (e->type) {
    case WpPacketInitialCodes:
      state->initStart = packet;
      state->initEnd = packet + e->length;
      break;
    case WpPacketFontPool:
      state->poolStart = packet;
      state->poolEnd = e->length ? packet + e->length - 1 : packet;
      break;
    case WpPacketGraphic:
      state->graphic = e->length == 2 ? packet : nullptr;
      state->graphicOffset = e->length == 2 ? static_cast<int32_t>(e->offset) : -1;
      break;
    default:
      break;
  }
  return true;
}

// Walks the chain of index blocks from offset 16. No packet holds the text, so an index block or a packet
// outside the file, or a chain that comes back to a block it met, is reported and passed over.
static int16_t walkIndex(CnvContext* context, WpState* state, WpPrefix* prefix) {
  uint32_t size = static_cast<uint32_t>(state->imageSize);
  auto* seen = static_cast<uint8_t*>(CBO_F_Malloc(context, CBO_POS(FacWPP), size / 8 + 1));
  if (!seen) return WpPfxWrongType;
  std::memset(seen, 0, size / 8 + 1);
  bool damaged = false;
  uint32_t at = WpHeaderSize;
  for (;;) {
    if (at > size || size - at < WpIndexRecordSize || (seen[at / 8] & (1u << (at % 8)))) {
      damaged = true;
      break;
    }
    seen[at / 8] = static_cast<uint8_t>(seen[at / 8] | (1u << (at % 8)));
    readIndexHeader(state->image + at, &prefix->index);
    if (prefix->index.flags == 0) break;
    uint32_t count = prefix->index.count;
    // The count takes in the block's own header, so a block of count 0 is damaged too.
    if (count < 1) damaged = true;
    state->stats.indexBlocks += 1;
    for (uint32_t i = 1; i < count; ++i) {
      uint32_t entry = at + i * WpIndexRecordSize;
      if (entry > size || size - entry < WpIndexRecordSize) {
        damaged = true;
        break;
      }
      readIndexEntry(state->image + entry, &prefix->entry);
      if (prefix->entry.type == 0) {
        state->stats.count[WpStatUnknown] += 1;
        continue;
      }
      if (!takeEntry(state, &prefix->entry, size)) damaged = true;
    }
    if (prefix->index.next == 0) break;
    at = prefix->index.next;
  }
  CBO_F_Free(context, seen, WPP_SOURCE, __LINE__);
  if (damaged) WPP_F_ReportDamage(context, state, WpDamagePrefix, nullptr);
  return WpPfxOk;
}

int16_t WPX_F_ParsePrefix(CnvContext* context, WpState* state, WpPrefix** out) {
  *out = nullptr;
  if (!state->image) return WpPfxNoImage;
  uint32_t size = static_cast<uint32_t>(state->imageSize);
  if (size < WpHeaderSize) return WpPfxWrongType;
  WpFileHeader header;
  readHeader(state->image, &header);
  if (std::memcmp(header.magic, wpMagic, sizeof wpMagic) != 0) return WpPfxWrongType;
  if (header.fileType != WpFileTypeDocument || header.product != WpProductDocument ||
      header.majorVersion != WpMajorVersion5)
    return WpPfxWrongType;
  if (header.encryption != 0) return WpPfxEncrypted;
  // Without the document offset there is no text to read.
  if (header.documentOffset < WpHeaderSize || header.documentOffset > size) return WpPfxWrongType;
  state->minorVersion = header.minorVersion;
  auto* prefix = static_cast<WpPrefix*>(CBO_F_Malloc(context, CBO_POS(FacWPP), sizeof(WpPrefix)));
  if (!prefix) return WpPfxWrongType;
  std::memset(prefix, 0, sizeof *prefix);
  prefix->header = header;
  // Held by the state from here, so a fatal message in the walk leaves it to the release callback.
  *out = prefix;
  state->stats.fileSize = static_cast<int32_t>(size);
  state->stats.prefixSize = static_cast<int32_t>(header.documentOffset);
  // Some programs write the document straight after the header: no index, so the built-in defaults hold.
  int16_t result = WpPfxOk;
  if (header.documentOffset != WpHeaderSize) result = walkIndex(context, state, prefix);
  if (result != WpPfxOk) {
    *out = nullptr;
    CBO_F_Free(context, prefix, WPP_SOURCE, __LINE__);
    state->initStart = state->initEnd = state->poolStart = state->poolEnd = state->graphic = nullptr;
    return result;
  }
  state->docStart = state->image + header.documentOffset;
  prefix->documentEnd = state->image + size;
  return WpPfxOk;
}

// The packet lines of the printout, in the order of the statistics.
static const char* const statLines[WpStatLines] = {
    "Document summary              : %7ld \t( with %5ld Bytes )\n",
    "Document default values       : %7ld \t( with %5ld Bytes )\n",
    "Document flags                : %7ld \t( with %5ld Bytes )\n",
    "Font name string pool         : %7ld \t( with %5ld Bytes )\n",
    "Graphic image data            : %7ld \t( with %5ld Bytes )\n",
    "Formatter hash table          : %7ld \t( with %5ld Bytes )\n",
    "List of fonts used in document: %7ld \t( with %5ld Bytes )\n",
    "Document printer info         : %7ld \t( with %5ld Bytes )\n",
    "Style packets                 : %7ld \t( with %5ld Bytes )\n",
    "PS tables for fonts           : %7ld \t( with %5ld Bytes )\n",
    "Deleted packets               : %7ld \t( with %5ld Bytes )\n",
    "Reserved packets              : %7ld \t( with %5ld Bytes )\n",
    "Unknown or empty indices      : %7ld \t( with %5ld Bytes )\n",
};

void WPX_F_PrintStatistics(WpState* state) {
  FILE* out = state->statStream ? state->statStream : stdout;
  const char* rule = "====================================================================";
  const WpPacketStat& s = state->stats;
  std::fprintf(out, "%s\n\nSummary  : %ld Index blocks ( %ld deleted )\n\n", rule, static_cast<long>(s.indexBlocks),
               0L);
  std::fprintf(out, "Filesize : %ld Bytes ( %ld in prefix area, %ld in document area )\n\n",
               static_cast<long>(s.fileSize), static_cast<long>(s.prefixSize),
               static_cast<long>(s.fileSize - s.prefixSize));
  std::fprintf(out, "%s\n\nTypes of data packets         :\n\n", rule);
  for (int i = 0; i < WpStatLines; ++i)
    if (s.count[i]) std::fprintf(out, statLines[i], static_cast<long>(s.count[i]), static_cast<long>(s.bytes[i]));
  std::fprintf(out, "\n%s\n\n", rule);
}
