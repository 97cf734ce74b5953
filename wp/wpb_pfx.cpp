// WordPerfect writer prefix: the file header, two index blocks and the fixed packets before the first code.
#include <array>
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpb_int.h"

#define FREE(context, p) CBO_F_Free(context, p, __FILE__, __LINE__)

// Packet types and the places of the prefix's parts.
enum : uint16_t { WpPacketPrinter = 6, WpPacketZeros = 12 };
enum : uint32_t {
  IndexFlags = 0xFFFB, IndexCount = 5, IndexBlockSize = 50,
  PrinterAt = 66, PrinterSize = 8, InitialAt = 74, InitialSize = 421, ZerosAt = 495, ZerosSize = 87,
  PoolAt = 582, PoolSize = 767, SecondIndexAt = 1349, GraphicAt = 1399, GraphicSize = 2, GraphicRoom = 8,
};
static_assert(PrinterAt + PrinterSize == InitialAt && InitialAt + InitialSize == ZerosAt);
static_assert(ZerosAt + ZerosSize == PoolAt && PoolAt + PoolSize == SecondIndexAt);
static_assert(SecondIndexAt + IndexBlockSize == GraphicAt && GraphicAt + GraphicRoom == WpbPrefixSize);

static const uint8_t printerPacket[PrinterSize] = {0x00, 0x23, 0x7C, 0x00, 0x78, 0x00, 0x00, 0x00};

static_assert(static_cast<uint32_t>(WpFontPoolSize) == static_cast<uint32_t>(PoolSize));

// The initial codes: language (old "US", new "DE"), decimal and thousands characters (new "," and "."), the
// paper size of the 5.0 layout, footnote options and two further settings, as stored files carry them.
static const uint8_t languageCode[12] = {0xd3, 0x11, 0x08, 0x00, 0x55, 0x53, 0x44, 0x45, 0x08, 0x00, 0x11, 0xd3};
static const uint8_t decimalCode[16] = {0xd3, 0x00, 0x0c, 0x00, 0x2e, 0x00, 0x2c, 0x00,
                                        0x2c, 0x00, 0x2e, 0x00, 0x0c, 0x00, 0x00, 0xd3};
static const uint8_t footnoteOptions[164] = {
    0xd2, 0x03, 0xa0, 0x00, 0x00, 0x01, 0xc8, 0x00, 0x58, 0x02, 0x30, 0x01, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xc3, 0x05, 0xc3, 0x8d, 0xc4, 0x05, 0xc4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0xc3, 0x05, 0xc3, 0x8d, 0xc4, 0x05, 0xc4,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xb0, 0x04, 0xb0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xc8, 0x00, 0x58, 0x02, 0x30, 0x01,
    0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc3, 0x05, 0xc3, 0x8d, 0xc4, 0x05, 0xc4, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc3, 0x05, 0xc3, 0x8d, 0xc4, 0x05,
    0xc4, 0x00, 0x8d, 0xc4, 0x05, 0xc4, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xb0, 0x04, 0xb0, 0x04,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa0, 0x00,
    0x03, 0xd2};
static const uint8_t settingA[12] = {0xd0, 0x03, 0x08, 0x00, 0x19, 0x0a, 0x0f, 0x08, 0x08, 0x00, 0x03, 0xd0};
static const uint8_t settingB[16] = {0xd3, 0x0b, 0x0c, 0x00, 0x3c, 0x00, 0x90, 0x01,
                                     0x64, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x0b, 0xd3};
enum : uint32_t { PaperAt = 28, FootnoteAt = 229, SettingAAt = 393, SettingBAt = 405 };
static_assert(PaperAt + uint32_t{RecPaper50} == FootnoteAt && FootnoteAt + sizeof footnoteOptions == SettingAAt);
static_assert(SettingAAt + sizeof settingA == SettingBAt && SettingBAt + sizeof settingB == InitialSize);

// One of the old paper groups of the initial paper code: 11 by 8.5 inches (in 1/1200 inch), type 1.
static void paperGroup(uint8_t* g, bool named) {
  static const uint8_t a4[5] = {0x90, 0x33, 0xd8, 0x27, 0x01};
  std::memcpy(g, a4, sizeof a4);
  if (named) g[5] = 8, std::memcpy(g + 6, "Standard", 8);
}

static std::array<uint8_t, InitialSize> initialCodes() {
  std::array<uint8_t, InitialSize> p{};
  std::memcpy(p.data(), languageCode, sizeof languageCode);
  std::memcpy(p.data() + sizeof languageCode, decimalCode, sizeof decimalCode);
  uint8_t* paper = p.data() + PaperAt;
  uint8_t* trailer = paper + RecPaper50 - RecTrailer;
  paper[0] = WpCodeFormat, paper[1] = WpSubPaper, paper[2] = PaperLength50, paper[3] = 0;
  // The groups follow the head one after the other.
  paperGroup(paper + WpVarHead, false);
  paperGroup(paper + WpVarHead + WpPaperGroupSize, true);
  // The new groups: A4, 297 by 210 mm.
  static const uint8_t other[5] = {0xd0, 0x36, 0xc2, 0x26, 0x01};
  for (uint32_t at : {uint32_t{FldPaperLengthFallback}, uint32_t{FldPaperLength}}) {
    std::memcpy(paper + at, other, sizeof other);
    paper[at + 5] = 8, std::memcpy(paper + at + 6, "Standard", 8);
  }
  trailer[0] = PaperLength50, trailer[1] = 0, trailer[2] = WpSubPaper, trailer[3] = WpCodeFormat;
  std::memcpy(p.data() + FootnoteAt, footnoteOptions, sizeof footnoteOptions);
  std::memcpy(p.data() + SettingAAt, settingA, sizeof settingA);
  std::memcpy(p.data() + SettingBAt, settingB, sizeof settingB);
  return p;
}

// The length is read through its address, after the encoder that sets it has run.
static void putRecord(CnvContext* context, WpbState* state, WpbBuffer* buffer, uint8_t* bytes, const uint32_t* length) {
  WPB_F_Write(context, state, buffer, bytes, *length);
  FREE(context, bytes);
}

static void indexBlock(CnvContext* context, WpbState* state, WpbBuffer* buffer, uint32_t next,
                       const WpIndexEntry* entries) {
  uint32_t length = 0;
  WpIndexHeader h{IndexFlags, IndexCount, IndexBlockSize, next};
  putRecord(context, state, buffer, WPB_F_PutIndexHeader(context, &h, &length), &length);
  for (uint32_t i = 0; i + 1 < IndexCount; ++i)
    putRecord(context, state, buffer, WPB_F_PutIndexEntry(context, &entries[i], &length), &length);
}

void WPB_F_WritePrefix(CnvContext* context, WpbState* state, WpbBuffer* buffer) {
  uint32_t length = 0;
  WpFileHeader header{{0xFF, 'W', 'P', 'C'}, WpbPrefixSize, WpProductDocument, WpFileTypeDocument,
                      WpMajorVersion5, static_cast<uint8_t>(*state->version == WpbVersion50 ? 0 : 1), 0, 0};
  putRecord(context, state, buffer, WPB_F_PutFileHeader(context, &header, &length), &length);
  const WpIndexEntry first[4] = {{WpPacketPrinter, PrinterSize, PrinterAt},
                                 {WpPacketInitialCodes, InitialSize, InitialAt},
                                 {WpPacketZeros, ZerosSize, ZerosAt},
                                 {WpPacketFontPool, PoolSize, PoolAt}};
  indexBlock(context, state, buffer, SecondIndexAt, first);
  WPB_F_Write(context, state, buffer, printerPacket, PrinterSize);
  static const std::array<uint8_t, InitialSize> initial = initialCodes();
  WPB_F_Write(context, state, buffer, initial.data(), InitialSize);
  static const uint8_t zeros[ZerosSize] = {};
  WPB_F_Write(context, state, buffer, zeros, ZerosSize);
  WPB_F_Write(context, state, buffer, WpFontPool, PoolSize);
  const WpIndexEntry second[4] = {{WpPacketGraphic, GraphicSize, GraphicAt}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  indexBlock(context, state, buffer, 0, second);
  WPB_F_Write(context, state, buffer, zeros, GraphicRoom);
}
