// WordPerfect 5.0 and 5.1 file format: the prefix records, code groups and code bytes, the layouts of
// the codes' fields and the character-set records, shared by the reader and the writer.
#pragma once
#include <cstdint>

enum : uint32_t {
  WpHeaderSize = 16,      // file header at offset 0
  WpIndexRecordSize = 10, // index block header and index entries
  WpProductDocument = 1,  // product type of WordPerfect
  WpFileTypeDocument = 10,
  WpMajorVersion5 = 0,    // major version byte of 5.0 and 5.1 files (WordPerfect 6 writes 2)
};

// Field offsets of the file header.
enum : uint32_t {
  WpHdrMagic = 0,
  WpHdrDocOffset = 4,
  WpHdrProduct = 8,
  WpHdrFileType = 9,
  WpHdrMajor = 10,
  WpHdrMinor = 11,
  WpHdrEncryption = 12,
};

// Field offsets of an index block header and of an index entry.
enum : uint32_t { WpIdxFlags = 0, WpIdxCount = 2, WpIdxSize = 4, WpIdxNext = 6 };
enum : uint32_t { WpEntType = 0, WpEntLength = 2, WpEntOffset = 6 };

// Packet types the reader uses.
enum : uint16_t { WpPacketInitialCodes = 3, WpPacketFontPool = 7, WpPacketGraphic = 8 };

struct WpFileHeader {
  uint8_t magic[4];
  uint32_t documentOffset;
  uint8_t product;
  uint8_t fileType;
  uint8_t majorVersion;
  uint8_t minorVersion;
  uint16_t encryption;
  uint16_t reserved;
};

struct WpIndexHeader {
  uint16_t flags;
  uint16_t count;
  uint16_t size;
  uint32_t next;
};

struct WpIndexEntry {
  uint16_t type;
  uint32_t length;
  uint32_t offset;
};

// The font pool packet: the built-in WordPerfect font names, each ended by a NUL.
inline constexpr char WpFontPool[] =
    "Courier\0Helvetica\0Times Roman\0ITC Avant Garde Gothic Book\0Courier 08pt Line Draw\0"
    "Courier 10pt Line Draw\0Courier 12pt Line Draw\0Courier Bold\0Courier Bold Oblique\0Courier Oblique\0"
    "Helvetica Bold\0Helvetica Bold Oblique\0Helvetica Narrow\0Helvetica Narrow Bold\0"
    "Helvetica Narrow Bold Oblique\0Helvetica Narrow Oblique\0Helvetica Oblique\0"
    "ITC Avant Garde Gothic Book Oblique\0ITC Avant Garde Gothic Demi\0ITC Avant Garde Gothic Demi Oblique\0"
    "ITC Bookman Demi\0ITC Bookman Demi Italic\0ITC Bookman Light\0ITC Bookman Light Italic\0"
    "ITC Zapf Chancery Medium Italic\0New Century Schoolbook\0New Century Schoolbook Bold\0"
    "New Century Schoolbook Bold Italic\0New Century Schoolbook Italic\0Palatino\0Palatino Bold\0"
    "Palatino Bold Italic\0Palatino Italic\0Symbol\0Times Roman Bold\0Times Roman Bold Italic";
enum : uint32_t { WpFontPoolSize = 767, WpFontPoolNames = 36 };
static_assert(sizeof WpFontPool == WpFontPoolSize);

// ---- Function codes ----

// Groups of the code table.
enum : uint8_t { WpGroupControl = 0x01, WpGroupSingle = 0x80, WpGroupFixed = 0xC0, WpGroupVariable = 0xD0 };

// Code bytes.
enum : uint8_t {
  WpCodePageNumber = 0x02,
  WpCodeHardReturn = 0x0A,
  WpCodeSoftPage = 0x0B,
  WpCodeHardPage = 0x0C,
  WpCodeSoftReturn = 0x0D,
  WpCodeDelete = 0x7F,
  WpCodeHardReturnSoftPage = 0x8C,
  WpCodeHyphen = 0x9A,
  WpCodeHyphenAC = 0xAC,
  WpCodeHyphenAD = 0xAD,
  WpCodeExtChar = 0xC0,
  WpCodeTab = 0xC1,
  WpCodeIndent = 0xC2,
  WpCodeFixedLast = 0xCF,
  WpCodeFormat = 0xD0,
  WpCodeFont = 0xD1,
  WpCodeDefinition = 0xD3,
  WpCodeHeaderFooter = 0xD5,
  WpCodeFootnote = 0xD6,
  WpCodeHeading = 0xD7,
  WpCodeDisplay = 0xD9,
  WpCodeTableEndOfLine = 0xDC,  // WordPerfect 5.1 tables: cell and row boundaries at the end of a line
  WpCodeTableEndOfPage = 0xDD,  // the same boundaries where a page ends
};
// Subcodes of group 0xD0 that end a paragraph, and of 0xD7.
enum : uint8_t { WpSubMargins = 0x01, WpSubLineSpacing = 0x02, WpSubHeadingEnd = 0x01 };
// Subcodes of the footnote group.
enum : uint8_t { WpSubFootnote = 0x00, WpSubEndnote = 0x01 };
// Subcodes of the two table groups: cell (0xDC only), row, table off, and (0xDD only) a second kind of row.
enum : uint8_t { WpSubTableCell = 0x00, WpSubTableRow = 0x01, WpSubTableOff = 0x02, WpSubTableRowAtPage = 0x03 };
// A variable-length code: code byte, subcode, length word; the length counts the bytes after the word.
enum : uint32_t { WpVarHead = 4 };
// Header and footer codes (0xD5): the subcode names the slot (header A, header B, footer A, footer B), the
// occurrence byte says on which pages the window stands; occurrence 0 discontinues the slot's window.
enum : int16_t { WpSlotHeaderA, WpSlotHeaderB, WpSlotFooterA, WpSlotFooterB, WpWindowSlots };
enum : uint32_t { WpHfOccurrence = 11 };
enum : uint8_t { WpHfNever = 0 };
// WordPerfect measures are 1/1200 inch: × 60 gives the tree's 1/72000 inch.
enum : int32_t { WpUnit = 60 };

// Record sizes: the fixed head of each code, as far as its fields are read.
enum : uint32_t {
  RecExtChar = 4,
  RecTab = 9,
  RecIndent = 11,
  RecAttribute = 3,
  RecLineHeight = 12,
  RecMargins = 16,
  RecLineSpacing = 12,
  RecTabSet = 208,
  RecTopBottom = 16,
  RecJustification = 10,
  RecPaperMax = 251,
  RecFont = 36,
  RecAlignChars = 16,
  RecLanguage = 12,
  RecHeaderFooter = 26,
  RecFootnote = 12,
  RecHeading = 9,
  RecEmbedded = 12,
};

// Field offsets.
enum : uint32_t {
  FldExtCharNumber = 1,
  FldExtCharSet = 2,
  FldTabFlags = 1,
  FldIndentFlags = 1,
  FldIndentPosition = 6,
  FldAttribute = 1,
  FldLength = 2,  // the length word of a variable-length code
  FldLineHeight = 6,
  FldLeftMargin = 8,
  FldRightMargin = 10,
  FldSpacingFraction = 6,
  FldSpacingWhole = 7,
  FldTabPositions = 104,
  FldTabKinds = 184,
  FldTopMargin = 8,
  FldBottomMargin = 10,
  FldJustification = 5,
  FldPaperLengthFallback = 99,
  FldPaperWidthFallback = 101,
  FldPaperLength = 146,
  FldPaperWidth = 148,
  FldPaperOrientation = 193,
  FldFontSize = 5,
  FldFontHash = 23,
  FldAlignFirst = 8,
  FldAlignSecond = 10,
  FldLanguage = 6,
  FldOccurrence = 11,
  FldWindowHeight = 12,
  FldWindowStream = 22,
  FldNoteSkip = 7,
  FldNoteStream = 19,
  FldEndnoteStream = 11,  // after a flags byte (4), the note number (5) and four bytes the reader does not use
  FldHeadingLevel = 4,
  FldEmbeddedText = 7,
};

// Length words of the paper-form code (0xD0/0x0B) in 5.0 and 5.1; a tab-set position that is not used.
enum : uint16_t { PaperLength50 = 197, PaperLength51 = 247, TabUnused = 0xFFFF };
// Hyphen codes beside 0x9A, 0xAC and 0xAD.
enum : uint8_t { HyphenSoftA = 0xA9, HyphenSoftC = 0xAB, HyphenAE = 0xAE };
// Flags byte of the tab and alignment code (0xC1).
enum : uint8_t { TabAlignLow = 0x40, TabAlignHigh = 0x7F, TabFlushRight = 0x20, TabCentre = 0xC0 };
// Flags byte of the indent code (0xC2): bit 0 indents both margins.
enum : uint8_t { IndentBothMargins = 0x01 };

// Attribute numbers of the attribute on and off codes (0xC3, 0xC4).
enum : uint8_t {
  AttrExtraLarge = 0, AttrVeryLarge, AttrLarge, AttrSmall, AttrFine, AttrSuperscript, AttrSubscript,
  AttrOutline, AttrItalic, AttrShadow, AttrRedline, AttrDoubleUnderline, AttrBold, AttrStrikeOut,
  AttrUnderline, AttrSmallCaps,
};

// ---- What the writer adds ----

// Subcodes of the codes the writer emits: group 0xD0 (line height, margins, tab set, top and bottom, paper),
// 0xD1 (font change), 0xD3 (spacing, language).
enum : uint8_t {
  WpSubLineHeight = 0x00, WpSubTabSet = 0x04, WpSubTopBottom = 0x05, WpSubPaper = 0x0B, WpSubFontChange = 0x01,
  WpSubSpacing = 0x0A, WpSubLanguage = 0x11,
};
// The page-number display code (0xD8, subcode 3) and the data word the writer gives it.
enum : uint8_t { WpCodeNumberDisplay = 0xD8, WpSubPageNumber = 0x03 };
enum : uint16_t { WpPageNumberData = 0x0002 };
// Single-byte codes beside those the reader names.
enum : uint8_t {
  WpCodeJustifyOn = 0x81, WpCodeJustifyOff = 0x82, WpCodeEndAlign = 0x83, WpCodeNoteNumber = 0x8D,
  WpCodeHyphenationOff = 0x9E, WpCodeHardSpace = 0xA0, WpCodeHardHyphen = 0xA9, WpCodeAttrOn = 0xC3, WpCodeAttrOff = 0xC4,
};
// Flags of the alignment code 0xC1 that the writer sets for centring and flush right.
enum : uint8_t { WpAlignCentre = 0xE0, WpAlignFlushRight = 0x60 };
// Whole sizes of the written codes, and the offsets of the fields the writer fills.
enum : uint32_t {
  RecTabSet51 = 212, RecPaper50 = 201, RecPaper51 = 251, RecSpacing = 16, RecWindowHead = 22, RecNoteHead = 19,
  RecTrailer = 4, RecFileHeader = 16, RecFontBody = 32, RecPageNumber = 10,
  FldTabOldPositions = 4, FldTabOldKinds = 84, FldOldTop = 4, FldOldBottom = 6, FldOldLeft = 4, FldOldRight = 6,
  FldOldLineHeight = 4, FldPaperOldName = 105, FldPaperOldNameLength = 104, FldPaperName = 152,
  FldPaperNameLength = 151, FldHfOccurrenceOld = 4, FldHfHeightOld = 5, FldOldLanguage = 4,
  FldFontWidth = 7, WpPaperGroupSize = 47, WpPaperNameSize = 41,
};

// ---- Character sets ----

// Character sets of 5.0 and 5.1 files, and the target sets a character maps to.
enum : int16_t { WpCharSets50 = 14, WpCharSets51 = 13, WpCharSetMax = 14 };
enum : uint8_t { WpTargetLatin1 = 1, WpTargetSymbol = 2, WpTargetTech = 3 };
enum : uint8_t { WpCharSetOwned = 0x01 };

struct WpCharSet {
  const char* name;
  int16_t highest;
  int16_t lowest;
  uint8_t flags;
  const uint8_t* table;  // two bytes per character: target set, target code
  int16_t entries;       // characters the table holds
};

