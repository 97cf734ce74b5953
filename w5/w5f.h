// Word 5 for DOS file format: page layout, field offsets of the FIB, FKP, CHP, PAP, SEP, section and footnote tables, and the default property sets.
#pragma once
#include <array>
#include <cstdint>

// All integers are little endian; a page is 128 bytes; a text position is a file offset minus 128.
enum : uint32_t { W5PageSize = 128, W5TextOrigin = 128 };

// ---- File information block (page 0) ----
enum W5FibField : uint32_t {
  W5FibIdent = 0x00,        // u16
  W5FibDocType = 0x02,      // u16, not read
  W5FibTool = 0x04,         // u16
  W5FibTextEnd = 0x0E,      // u32: file offset just after the last text byte
  W5FibParaPage = 0x12,     // u16: first paragraph formatting page
  W5FibNotePage = 0x14,     // u16: footnote table
  W5FibSepPage = 0x16,      // u16: section properties
  W5FibSectionPage = 0x18,  // u16: section table
  W5FibNextPage = 0x1A,     // u16: first page after the section table
  W5FibStyleName = 0x1E,    // 66 bytes, NUL-terminated
  W5FibPrinter = 0x62,      // 8 bytes, NUL-padded
  W5FibTabWidth = 0x70,     // u16 twips, 0: the default set's
  W5FibVersion = 0x74,      // byte
  W5FibFlags = 0x75,        // byte
};
enum : uint32_t { W5FibStyleNameSize = 66, W5FibPrinterSize = 8 };
enum : uint16_t { W5IdentWord5 = 0xBE31, W5IdentWord5Other = 0x6031, W5ToolWord = 0xAB00 };
enum : uint8_t { W5FlagAutosave = 0x02, W5VersionWord5 = 3 };

// ---- Formatting pages (FKP) of character and paragraph runs ----
enum : uint32_t {
  W5FkpFirstChar = 0,  // u32 file offset of the first character the page describes
  W5FkpFods = 4,       // run descriptors from here; property offsets count from here too
  W5FkpCount = 127,    // byte: number of run descriptors
  W5FodSize = 6,
  W5FodEnd = 0,       // u32 file offset just after the run
  W5FodProperty = 4,  // u16 offset of the property record, from W5FkpFods
  // As many descriptors as fit between the page head and the count byte.
  W5FkpMaxFods = (W5FkpCount - W5FkpFods) / W5FodSize,
};
enum : uint16_t { W5NoProperty = 0xFFFF };

// ---- Property structures ----
enum : uint32_t { W5ChpSize = 8, W5PapSize = 108, W5SepSize = 35 };

enum W5ChpField : uint32_t {
  W5ChpStyle = 1,     // bit 0 bold, bit 1 italic, bits 2-7 font code
  W5ChpSize2 = 2,     // font size in half points
  W5ChpLines = 3,     // underline, strikeout, double underline, capitals, special, hidden
  W5ChpPosition = 5,  // signed: above 0 superscript, below 0 subscript
};
enum : uint8_t {
  W5ChpBold = 0x01, W5ChpItalic = 0x02, W5ChpFontShift = 2,
  W5ChpUnderline = 0x01, W5ChpStrike = 0x02, W5ChpDoubleUnderline = 0x04, W5ChpCapsShift = 4, W5ChpCapsMask = 0x03,
  W5ChpSpecial = 0x40, W5ChpHidden = 0x80,
  W5CapsSmall = 2,
};
enum : uint32_t { W5FontCodes = 64 };

enum W5PapField : uint32_t {
  W5PapStyle = 0,
  W5PapFlags = 1,  // bits 0-1 alignment, bits 2-4 paragraph flags, bit 5 a further flag
  W5PapOutline = 3,  // bits 0-6 outline level
  W5PapRightIndent = 4,
  W5PapLeftIndent = 6,
  W5PapFirstIndent = 8,
  W5PapLineSpacing = 10,
  W5PapSpaceBefore = 12,
  W5PapSpaceAfter = 14,
  W5PapRunningHead = 16,
  W5PapTabs = 22,  // 20 stops of 4 bytes
};
enum : uint8_t {
  W5PapAlignMask = 0x03, W5PapFlagShift = 2, W5PapFlagMask = 0x07, W5PapLeftMarginHead = 0x20,
  W5PapOutlineMask = 0x7F,
};
enum : int16_t { W5AutoLineSpacing = -80 };
// The running-head code is the low four bits; real files set bit 4 on body paragraphs (drawings) too.
enum : uint8_t { W5HeadFooter = 0x01, W5HeadOdd = 0x02, W5HeadEven = 0x04, W5HeadFirst = 0x08, W5HeadMask = 0x0F };
enum : uint32_t { W5TabStops = 20, W5TabSize = 4, W5TabPosition = 0, W5TabFlags = 2 };
enum : uint8_t { W5TabAlignMask = 0x07, W5TabLeaderShift = 3, W5TabLeaderMask = 0x07 };
enum : uint8_t { W5TabLeft = 0, W5TabCentred = 1, W5TabRight = 2, W5TabDecimal = 3 };

enum W5SepField : uint32_t {
  W5SepStart = 1,  // bits 0-2 section start kind, bits 3-5 page number format
  W5SepPageHeight = 2,
  W5SepPageWidth = 4,
  W5SepFirstPage = 6,
  W5SepTopMargin = 8,
  W5SepTextHeight = 10,
  W5SepLeftMargin = 12,
  W5SepTextWidth = 14,
  W5SepFlags = 16,  // bit 5 a section flag, bit 6 page numbers printed
  W5SepColumns = 17,
  W5SepHeaderPos = 18,
  W5SepFooterPos = 20,
  W5SepColumnSpacing = 22,
  W5SepGutter = 24,
  W5SepPageNumberTop = 26,
  W5SepPageNumberLeft = 28,
  W5SepLineDistance = 30,
  W5SepLineStep = 32,  // signed
};
enum : uint8_t {
  W5SepKindMask = 0x07, W5SepFormatShift = 3, W5SepFormatMask = 0x07,
  W5SepRestartLines = 0x20, W5SepPageNumbers = 0x40,
};

// ---- Section table (SETB) and footnote table (FNTB) ----
enum : uint32_t {
  W5SetbCount = 0, W5SetbEntries = 4, W5SetbEntrySize = 10, W5SetbEnd = 0, W5SetbSep = 6,
  W5FntbCount = 2, W5FntbEntries = 4, W5FntbEntrySize = 8, W5FntbReference = 0, W5FntbText = 4,
};
enum : uint32_t { W5DefaultSep = 0xFFFFFFFFu };

// ---- Special characters of the text ----
enum : uint8_t {
  W5ChPageNumber = 0x01, W5ChDate = 0x02, W5ChTime = 0x03, W5ChFootnote = 0x05, W5ChTab = 0x09,
  W5ChNewLine = 0x0B, W5ChPageBreak = 0x0C, W5ChReturn = 0x0D, W5ChLineFeed = 0x0A, W5ChColumnBreak = 0x0E,
  W5ChOptionalHyphen = 0x1F, W5ChHardSpace = 0xFF,
};

// ---- Default property sets ----
struct W5PropertySet {
  std::array<uint8_t, W5PapSize> pap;
  std::array<uint8_t, W5ChpSize> chp;
  std::array<uint8_t, W5SepSize> sep;
};

constexpr void W5_F_PutWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The page geometry of a default SEP, in twips, in field order.
struct W5SepGeometry {
  uint16_t height, width, top, textHeight, left, textWidth, header, footer;
};

constexpr W5PropertySet W5_F_PropertySet(bool german, W5SepGeometry g) {
  W5PropertySet s{};
  s.pap[0] = 0x3C;
  s.pap[1] = 0x20;
  s.pap[2] = 0x1E;
  W5_F_PutWord(&s.pap[W5PapLineSpacing], 240);
  s.pap[17] = 0x0F;
  if (german) {
    const uint8_t tail[] = {0xB0, 0xFF, 0xBA, 0xFF, 0xA6, 0xFF};
    for (uint32_t i = 0; i < sizeof tail; ++i) s.pap[102 + i] = tail[i];
  }
  s.chp[W5ChpSize2] = 24;  // 12 points
  s.sep[0] = 0xD2;
  s.sep[W5SepStart] = 0x02;
  W5_F_PutWord(&s.sep[W5SepPageHeight], g.height);
  W5_F_PutWord(&s.sep[W5SepPageWidth], g.width);
  W5_F_PutWord(&s.sep[W5SepFirstPage], 0xFFFF);
  W5_F_PutWord(&s.sep[W5SepTopMargin], g.top);
  W5_F_PutWord(&s.sep[W5SepTextHeight], g.textHeight);
  W5_F_PutWord(&s.sep[W5SepLeftMargin], g.left);
  W5_F_PutWord(&s.sep[W5SepTextWidth], g.textWidth);
  s.sep[W5SepColumns] = 1;
  W5_F_PutWord(&s.sep[W5SepHeaderPos], g.header);
  W5_F_PutWord(&s.sep[W5SepFooterPos], g.footer);
  W5_F_PutWord(&s.sep[W5SepColumnSpacing], 708);
  W5_F_PutWord(&s.sep[W5SepPageNumberTop], 709);
  W5_F_PutWord(&s.sep[W5SepPageNumberLeft], 10490);
  W5_F_PutWord(&s.sep[W5SepLineDistance], 560);
  s.sep[W5SepLineStep] = 1;
  return s;
}

// Set A (German and Swiss German, A4) and set B (the other languages, letter size).
inline constexpr W5PropertySet W5DefaultsA =
    W5_F_PropertySet(true, {16839, 11907, 1417, 14288, 1134, 9639, 708, 16131});
inline constexpr W5PropertySet W5DefaultsB =
    W5_F_PropertySet(false, {15899, 12286, 1445, 13009, 1807, 8672, 723, 15176});
enum : uint16_t { W5DefaultTabWidth = 703 };  // twips, both sets
