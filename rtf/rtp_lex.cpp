// RTF lexer: text runs, the skip scan, control-word lookup, the argument readers and the control-word table.
#include <cctype>
#include <cstring>

#include "rtf/rtp_int.h"

// ---- Text runs ----

// Delimiter classes by destination.
enum : int { ClassText = 0, ClassTable = 1, ClassSkip = 2, ClassField = 3 };

// Chooses the row of the delimiter table that ScanText uses for the current group. The number
// returned is used directly as an index into DelimiterSets::stop, so a new class needs a wider
// first dimension there as well as its own case here.
static int destinationClass(int16_t destination) {
  switch (destination) {
    // In these destinations a line end is not a delimiter, so a run carries on over line breaks
    // and ends only on a brace, a backslash, a zero byte or the end-of-file mark.
    case DestFontTable:
    case DestStyleSheet:
    case DestColourTable:
    case DestPicture:
      return ClassTable;
    // For these destinations ScanText does not use the delimiter row at all. It hands the text to
    // the skip scan, which takes nested groups and control words as part of one run.
    case DestSkipped:
    case DestIgnored:
      return ClassSkip;
    // Field text is cut at blanks too, so the words of a field instruction arrive one run at a
    // time: "DATE x" stops after four characters, on the blank.
    case DestField:
    case DestSymbol:
      return ClassField;
    // A destination that has no case of its own is read as body text, so a new destination works
    // without a change here as long as line ends should stop its runs.
    default:
      return ClassText;
  }
}

// One row for each delimiter class and one flag for each of the 256 byte values, so testing a
// character costs a single lookup. The column must be the character cast to uint8_t: a plain char
// may be negative from 0x80 upwards and would index before the row.
struct DelimiterSets {
  bool stop[4][256];
};

// Fills the table at compile time, so the scan needs no set-up call and has no start-up order to
// respect. The empty braces set every flag to false first; the code below only switches flags on.
static constexpr DelimiterSets makeDelimiters() {
  DelimiterSets d{};
  for (int c = 0; c < 4; ++c) {
    // These five stops hold for every class. The zero byte and the end-of-file mark matter most:
    // the loop in ScanText has no test against the end of the text and relies on meeting one of
    // the stops.
    d.stop[c][0] = true;
    d.stop[c][static_cast<uint8_t>('{')] = true;
    d.stop[c][static_cast<uint8_t>('}')] = true;
    d.stop[c][static_cast<uint8_t>('\\')] = true;
    d.stop[c][RtpEndOfFile] = true;
  }
  // Only text and field runs break at line ends. The table class leaves them inside the run, and
  // the row of the skip class is filled but not consulted, because ScanText branches off before
  // the lookup.
  for (int c : {int{ClassText}, int{ClassField}}) {
    d.stop[c][static_cast<uint8_t>('\n')] = true;
    d.stop[c][static_cast<uint8_t>('\r')] = true;
  }
  // The blank is a stop for fields alone. In body text a blank is ordinary content, and stopping
  // there would cut each sentence into single words.
  d.stop[ClassField][static_cast<uint8_t>(' ')] = true;
  return d;
}
static constexpr DelimiterSets delimiters = makeDelimiters();

// The count of a "\bin" at p (p on the backslash), and the first byte of its data; null when p holds none.
// A negative count is refused: no data follows it.
static char* binaryStart(RtpState* state, char* p, int32_t* count) {
  // Only these four characters are compared, so "\binsxn" gets through as well. No digit follows
  // the "n" there, so it yields a count of 0 and the caller goes on from the "s". strncmp ends at
  // a zero byte, so a short tail of text is not read beyond its terminator.
  if (std::strncmp(p, "\\bin", 4) != 0) return nullptr;
  char* q = p + 4;
  // The minus sign is remembered and stepped over rather than ending the parse, so that the digits
  // after it are still consumed as part of the control word and do not turn up as text.
  bool negative = false;
  if (*q == '-') {
    negative = true;
    ++q;
  }
  // Unsigned arithmetic lets an overlong number wrap modulo 2^32, where a signed one would
  // overflow with undefined behaviour. For instance 4294967297 becomes 1. Whatever comes out is
  // limited to the remaining text below.
  uint32_t n = 0;
  while (*q >= '0' && *q <= '9') n = n * 10 + static_cast<uint32_t>(*q++ - '0');
  // A single blank delimits the word and is not data. A second blank already belongs to the binary
  // bytes, so this must stay a single step and not become a loop.
  if (*q == ' ') ++q;
  // Both sides of the comparison are 64 bits wide, because the count can reach 4294967295 and
  // would turn negative in an int32_t. The smaller of the two wins: "\bin12 " with 5 bytes left
  // gives a count of 5, which then fits the int32_t result.
  int64_t remaining = state->end - q;
  int64_t wanted = negative ? 0 : static_cast<int64_t>(n);
  *count = static_cast<int32_t>(wanted < remaining ? wanted : remaining);
  // The pointer is given back even when the count is 0. Callers therefore tell "no binary here" by
  // the null pointer and not by the count.
  return q;
}

// Moves over count bytes of data without looking at them, and never beyond state->end: with a
// count of 100 and 40 bytes left the result is state->end. The read position is not changed; the
// caller stores the returned pointer if it wants to move.
char* RTP_F_SkipBinary(RtpState* state, char* p, int32_t count) {
  // A negative count moves nowhere. Without this line the comparison below would pick the negative
  // value and send the pointer backwards, which could make a scanning loop read the same bytes
  // again.
  if (count < 0) count = 0;
  // Kept in 64 bits so that the distance to the end is not cut down on platforms with wide
  // pointers; count is widened for the comparison.
  int64_t remaining = state->end - p;
  return p + (count < remaining ? count : remaining);
}

// The skip scan: counts braces from the nesting given and stops on the "}" that brings it to 0, or at the
// end; a backslash steps over the character after it, and binary data is stepped over unseen.
static char* skipScan(RtpState* state, char* p, int32_t nesting) {
  // The nesting passed in is the number of groups already open at p: 1 when p stands inside the
  // group to be left, 0 when p stands on its opening brace, which then raises it to 1.
  while (p < state->end) {
    char c = *p;
    if (c == '\\') {
      // Binary data has to be recognised before the general backslash step. In "\bin3 }}}}" the
      // first three braces are data and only the fourth closes the group; if the word were taken
      // as a plain escape, the first brace would end the scan too early.
      int32_t count = 0;
      if (char* data = binaryStart(state, p, &count)) {
        p = RTP_F_SkipBinary(state, data, count);
        // The pointer already stands on the first byte after the data, so the step at the foot of
        // the loop must not run as well, or that byte would be missed. It may be the closing
        // brace.
        continue;
      }
      // The backslash and its follower go together, so "\{" and "\}" leave the nesting alone, and
      // in "\\}" the first two characters form a pair and the brace still closes. A backslash that
      // is the last byte moves by one only, which keeps p from passing the end.
      p += p + 1 < state->end ? 2 : 1;
      continue;
    }
    if (c == '{') {
      // Inner groups are only counted, not opened: no group state is pushed for them, so
      // everything inside is passed as a flat stretch of bytes.
      ++nesting;
    } else if (c == '}') {
      // Returns the place of the brace itself and not the one after it. ScanText needs that, so
      // the brace is still there to close the group; SkipGroup steps over it afterwards.
      if (--nesting == 0) return p;
    } else if (c == RtpEndOfFile) {
      // The end-of-file mark ends the scan whatever the nesting is, so an unclosed group does not
      // run on into bytes behind the mark. The same value inside binary data has no such effect,
      // since that data is stepped over without being looked at.
      return p;
    } else if (c == 0) {
      // A zero byte does not stop this scan, unlike the runs that use the delimiter table. It is
      // only noted in the state. Zero bytes inside binary data or directly after a backslash do
      // not reach this line.
      state->nulSeen = 1;
    }
    ++p;
  }
  // The text ran out before the group closed. The result then is one past the last byte, so a
  // caller has to compare it with state->end before reading through it, as SkipGroup does.
  return state->end;
}

// Leaves a group completely: the result stands behind the closing brace, where ScanText would stop
// on it. For "a{b}c}d" with a nesting of 1 the inner pair cancels out and the result points at
// "d". The read position in the state stays as it was.
char* RTP_F_SkipGroup(RtpState* state, char* p, int32_t nesting) {
  char* stop = skipScan(state, p, nesting);
  // Only a brace is stepped over. When the scan ended at the end of the text or on the end-of-file
  // mark, that place is returned unchanged, so the caller still meets the end. The bounds test
  // comes first because state->end must not be read.
  return stop < state->end && *stop == '}' ? stop + 1 : stop;
}

// Measures the next run without consuming it: state->pos stays put, the length goes out through
// the pointer, and the result is the place of the delimiter. A length of 0 is normal and means
// that the read position already stands on a delimiter.
char* RTP_F_ScanText(RtpState* state, int32_t* length) {
  char* p = state->pos;
  // Without an open group the text counts as body text. The constant is written as int16_t so that
  // both branches of the conditional have the type the function takes.
  int cls = destinationClass(state->group ? state->group->destination : int16_t{DestBody});
  if (cls == ClassSkip) {
    // The read position is already inside the skipped group, hence a nesting of 1. The whole rest
    // of the group, with inner groups and control words, comes back as one run that ends on the
    // group's own closing brace or at the end.
    p = skipScan(state, p, 1);
  } else {
    // The row is picked once, so the loop does a single lookup per byte. In the text class
    // "abc\par" stops on the backslash with a length of 3. The loop checks no bound: a stop byte,
    // such as a terminating zero, has to stand at or before the end of the buffer.
    const bool* stop = delimiters.stop[cls];
    while (!stop[static_cast<uint8_t>(*p)]) ++p;
  }
  *length = static_cast<int32_t>(p - state->pos);
  // The caller gets the delimiter's place and can look at it to decide what comes next; after a
  // skipped run this can be state->end itself.
  return p;
}

// ---- The control-word table ----

// The control words, sorted by word; a word that the format names twice keeps its first meaning.
// word             handler                  code                   reader
static constexpr RtpCtlWord controlWords[] = {
    {"\n",            RTP_F_Par,               RcPar,                 RTP_F_ArgNone},
    {"\r",            RTP_F_Par,               RcPar,                 RTP_F_ArgNone},
    {" ",             RTP_F_DoEscapedChar,     0,                     RTP_F_ArgNone},
    {"'",             RTP_F_DoHexChar,         0,                     RTP_F_ArgHex},
    {"*",             RTP_F_DoIgnore,          RcStar,                RTP_F_ArgNone},
    {"-",             RTP_F_DoSpecialChar,     RcOptionalHyphen,      RTP_F_ArgNone},
    {"0",             RTP_F_DoSymbolDigit,     RcDigit0,              RTP_F_ArgNone},
    {"1",             RTP_F_DoSymbolDigit,     RcDigit1,              RTP_F_ArgNone},
    {"2",             RTP_F_DoSymbolDigit,     RcDigit2,              RTP_F_ArgNone},
    {":",             RTP_F_DoIndexSeparator,  0,                     RTP_F_ArgNone},
    {"DATE",          RTP_F_DoField,           RcChdate,              RTP_F_ArgFlag},
    {"DATUM",         RTP_F_DoField,           RcChdate,              RTP_F_ArgFlag},
    {"Datum",         RTP_F_DoField,           RcChdate,              RTP_F_ArgFlag},
    {"IMPORT",        RTP_F_DoIncludePicture,  RcImport,              RTP_F_ArgBlank},
    {"INCLUDE",       RTP_F_DoIgnore,          0,                     RTP_F_ArgBlank},
    {"INCLUDEPICTURE", RTP_F_DoIncludePicture,  RcImport,              RTP_F_ArgBlank},
    {"PAGE",          RTP_F_DoSpecialChar,     RcPage,                RTP_F_ArgFlag},
    {"PRINTDATE",     RTP_F_DoField,           RcChdate,              RTP_F_ArgBlank},
    {"PRINTTIME",     RTP_F_DoField,           RcChtime,              RTP_F_ArgBlank},
    {"REF",           RTP_F_DoDestination,     0,                     RTP_F_ArgBlank},
    {"SYMBOL",        RTP_F_DoDestination,     RcSymbol,              RTP_F_ArgBlank},
    {"TIME",          RTP_F_DoField,           RcChtime,              RTP_F_ArgFlag},
    {"ZEIT",          RTP_F_DoField,           RcChtime,              RTP_F_ArgFlag},
    {"Zeit",          RTP_F_DoField,           RcChtime,              RTP_F_ArgFlag},
    {"\\",            RTP_F_DoEscapedChar,     RcBackslash,           RTP_F_ArgNone},
    {"\\F",           RTP_F_DoFieldSwitch,     RcSwitchFont,          RTP_F_ArgNone},
    {"\\H",           RTP_F_DoFieldSwitch,     RcSwitchH,             RTP_F_ArgBlank},
    {"\\S",           RTP_F_DoFieldSwitch,     RcSwitchSize,          RTP_F_ArgPoints},
    {"\\\\F",         RTP_F_DoFieldSwitch,     RcSwitchFont,          RTP_F_ArgNone},
    {"\\\\H",         RTP_F_DoFieldSwitch,     RcSwitchH,             RTP_F_ArgBlank},
    {"\\\\S",         RTP_F_DoFieldSwitch,     RcSwitchSize,          RTP_F_ArgPoints},
    {"\\\\f",         RTP_F_DoFieldSwitch,     RcSwitchFont,          RTP_F_ArgNone},
    {"\\\\h",         RTP_F_DoFieldSwitch,     RcSwitchH,             RTP_F_ArgBlank},
    {"\\\\s",         RTP_F_DoFieldSwitch,     RcSwitchSize,          RTP_F_ArgPoints},
    {"\\f",           RTP_F_DoFieldSwitch,     RcSwitchFont,          RTP_F_ArgNone},
    {"\\h",           RTP_F_DoFieldSwitch,     RcSwitchH,             RTP_F_ArgBlank},
    {"\\s",           RTP_F_DoFieldSwitch,     RcSwitchSize,          RTP_F_ArgPoints},
    {"_",             RTP_F_DoSpecialChar,     RcNonBreakingHyphen,   RTP_F_ArgNone},
    {"ab",            RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"absh",          RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"absw",          RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"acaps",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"acf",           RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"additive",      RTP_F_DoStyle,           0,                     RTP_F_ArgFlag},
    {"adn",           RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"aenddoc",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aendnotes",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aexpnd",        RTP_F_DoConsume,         0,                     RTP_F_ArgQuarterPoints},
    {"af",            RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"afs",           RTP_F_DoConsume,         0,                     RTP_F_ArgHalfPoints},
    {"aftnbj",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftncn",        RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"aftnnalc",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnnar",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnnauc",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnnchi",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnnrlc",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnnruc",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnrestart",   RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnrstcont",   RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnrstpg",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"aftnsep",       RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"aftnsepc",      RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"aftnstart",     RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"aftntj",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"ai",            RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"alang",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"allprot",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"alt",           RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"annotation",    RTP_F_DoDestination,     RcAnnotation,          RTP_F_ArgFlag},
    {"ansi",          RTP_F_DoDocument,        RcAnsi,                RTP_F_ArgFlag},
    {"aoutl",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"ascaps",        RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"ashad",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"astrike",       RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"atnauthor",     RTP_F_DoIgnore,          0,                     RTP_F_ArgSkipText},
    {"atnicn",        RTP_F_DoIgnore,          0,                     RTP_F_ArgSkipText},
    {"atnid",         RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"atnref",        RTP_F_DoDestination,     0,                     RTP_F_ArgNumber},
    {"atntime",       RTP_F_DoIgnore,          0,                     RTP_F_ArgText},
    {"atrfend",       RTP_F_DoDestination,     0,                     RTP_F_ArgNumber},
    {"atrfstart",     RTP_F_DoDestination,     0,                     RTP_F_ArgNumber},
    {"aul",           RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"auld",          RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"auldb",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"aulnone",       RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"aulw",          RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"aup",           RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"author",        RTP_F_DoDocument,        RcAuthor,              RTP_F_ArgFlag},
    {"b",             RTP_F_DoCharacter,       RcB,                   RTP_F_ArgNumber},
    {"bgbdiag",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgcross",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgdcross",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgdkbdiag",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgdkcross",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgdkdcross",    RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgdkfdiag",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgdkhoriz",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgdkvert",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bgfdiag",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bghoriz",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bin",           RTP_F_DoPicture,         RcBin,                 RTP_F_ArgNumber},
    {"binfsxn",       RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"binsxn",        RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"bkmkcolf",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"bkmkcoll",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"bkmkend",       RTP_F_DoBookmark,        RcBkmkend,             RTP_F_ArgText},
    {"bkmkpub",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bkmkstart",     RTP_F_DoBookmark,        RcBkmkstart,           RTP_F_ArgText},
    {"blue",          RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"box",           RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"brdbtw",        RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"brdrb",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"brdrbar",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"brdrbtw",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"brdrcf",        RTP_F_DoBorder,          0,                     RTP_F_ArgNumber},
    {"brdrdash",      RTP_F_DoBorder,          0,                     RTP_F_ArgFlag},
    {"brdrdb",        RTP_F_DoBorder,          RcBrdrdb,              RTP_F_ArgFlag},
    {"brdrdot",       RTP_F_DoBorder,          RcBrdrdot,             RTP_F_ArgFlag},
    {"brdrhair",      RTP_F_DoBorder,          RcBrdrhair,            RTP_F_ArgFlag},
    {"brdrl",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"brdrr",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"brdrs",         RTP_F_DoBorder,          RcBrdrs,               RTP_F_ArgFlag},
    {"brdrsh",        RTP_F_DoBorder,          RcBrdrsh,              RTP_F_ArgFlag},
    {"brdrt",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"brdrth",        RTP_F_DoBorder,          RcBrdrth,              RTP_F_ArgFlag},
    {"brdrw",         RTP_F_DoBorder,          0,                     RTP_F_ArgNumber},
    {"brsp",          RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"bullet",        RTP_F_DoQuote,           RcBullet,              RTP_F_ArgFlag},
    {"buptim",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"bxe",           RTP_F_DoIndexFormat,     RcBxe,                 RTP_F_ArgFlag},
    {"caps",          RTP_F_DoCharacter,       RcCaps,                RTP_F_ArgNumber},
    {"cb",            RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"cbpat",         RTP_F_DoParagraph,       0,                     RTP_F_ArgNumber},
    {"cchs",          RTP_F_DoCharacter,       RcCchs,                RTP_F_ArgNumber},
    {"cell",          RTP_F_DoCell,            RcCell,                RTP_F_ArgFlag},
    {"cellx",         RTP_F_DoTable,           RcCellx,               RTP_F_ArgTwips},
    {"cf",            RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"cfpat",         RTP_F_DoParagraph,       0,                     RTP_F_ArgNumber},
    {"chatn",         RTP_F_DoField,           RcChatn,               RTP_F_ArgFlag},
    {"chdate",        RTP_F_DoField,           RcChdate,              RTP_F_ArgFlag},
    {"chdpa",         RTP_F_DoField,           RcChdate,              RTP_F_ArgFlag},
    {"chdpl",         RTP_F_DoField,           RcChdate,              RTP_F_ArgFlag},
    {"chftn",         RTP_F_DoField,           RcChftn,               RTP_F_ArgFlag},
    {"chftnsep",      RTP_F_DoField,           0,                     RTP_F_ArgFlag},
    {"chftnsepc",     RTP_F_DoField,           0,                     RTP_F_ArgFlag},
    {"chpgn",         RTP_F_DoField,           RcChpgn,               RTP_F_ArgFlag},
    {"chtime",        RTP_F_DoField,           RcChtime,              RTP_F_ArgFlag},
    {"chtps",         RTP_F_DoField,           RcChtime,              RTP_F_ArgFlag},
    {"clbgbdiag",     RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgcross",     RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgdcross",    RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgdkbdiag",   RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgdkcross",   RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgdkdcross",  RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgdkfdiag",   RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgdkhor",     RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgdkvert",    RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgfdiag",     RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbghoriz",     RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbgvert",      RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clbrdrb",       RTP_F_DoTable,           RcClbrdrb,             RTP_F_ArgFlag},
    {"clbrdrl",       RTP_F_DoTable,           RcClbrdrl,             RTP_F_ArgFlag},
    {"clbrdrr",       RTP_F_DoTable,           RcClbrdrr,             RTP_F_ArgFlag},
    {"clbrdrt",       RTP_F_DoTable,           RcClbrdrt,             RTP_F_ArgFlag},
    {"clcbpat",       RTP_F_DoTable,           0,                     RTP_F_ArgNumber},
    {"clcfpat",       RTP_F_DoTable,           0,                     RTP_F_ArgNumber},
    {"clmgf",         RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"clmrg",         RTP_F_DoTable,           RcClmrg,               RTP_F_ArgFlag},
    {"clshdng",       RTP_F_DoTable,           0,                     RTP_F_ArgNumber},
    {"colno",         RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"colortbl",      RTP_F_DoIgnore,          RcColortbl,            RTP_F_ArgFlag},
    {"cols",          RTP_F_DoSection,         RcCols,                RTP_F_ArgNumber},
    {"colsr",         RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"colsx",         RTP_F_DoSection,         RcColsx,               RTP_F_ArgTwips},
    {"column",        RTP_F_DoSpecialChar,     RcColumn,              RTP_F_ArgFlag},
    {"colw",          RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"comment",       RTP_F_DoDocument,        RcComment,             RTP_F_ArgFlag},
    {"cpg",           RTP_F_DoDocument,        0,                     RTP_F_ArgNumber},
    {"creatim",       RTP_F_DoDocument,        RcCreatim,             RTP_F_ArgFlag},
    {"cs",            RTP_F_DoStyle,           RcCs,                  RTP_F_ArgNumber},
    {"ctrl",          RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"cvmailmrgesc",  RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"cvmme",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"datafield",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"date",          RTP_F_DoField,           RcChdate,              RTP_F_ArgFlag},
    {"deff",          RTP_F_DoCharacter,       RcDeff,                RTP_F_ArgNumber},
    {"defformat",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"deflang",       RTP_F_DoDocument,        RcDeflang,             RTP_F_ArgNumber},
    {"deftab",        RTP_F_DoSection,         RcDeftab,              RTP_F_ArgTwips},
    {"deleted",       RTP_F_DoCharacter,       RcDeleted,             RTP_F_ArgFlag},
    {"dfrmtxtx",      RTP_F_DoParagraph,       0,                     RTP_F_ArgTwips},
    {"dfrmtxty",      RTP_F_DoParagraph,       0,                     RTP_F_ArgTwips},
    {"dibitmap",      RTP_F_DoPicture,         0,                     RTP_F_ArgNumber},
    {"dn",            RTP_F_DoCharacter,       RcDn,                  RTP_F_ArgNumber},
    {"do",            RTP_F_DoDestination,     RcDo,                  RTP_F_ArgFlag},
    {"dobxcolumn",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dobxmargin",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dobxpage",      RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dobymargin",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dobypage",      RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"doccomm",       RTP_F_DoDocument,        RcComment,             RTP_F_ArgFlag},
    {"doctemp",       RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"dodhgt",        RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dolock",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpaendhol",     RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpaendl",       RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpaendsol",     RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpaendw",       RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dparc",         RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpastarthol",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpastartl",     RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpastartsol",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpastartw",     RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpcallout",     RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcoa",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpcoaccent",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcobestfit",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcoborder",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcodabs",      RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dpcodbottom",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcodcenter",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcodtop",      RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcolength",    RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpcominusx",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcominusy",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcooffset",    RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dpcosmarta",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcotdouble",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcotright",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcotsingle",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcottriple",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpcount",       RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpellipse",     RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpendgroup",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpfillbgcb",    RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpfillbgcg",    RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpfillbgcr",    RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpfillbggray",  RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpfillfgcb",    RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpfillfgcg",    RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpfillfgcr",    RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpfillfggray",  RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpfillpat",     RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dpgroup",       RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpline",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dplinecob",     RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dplinecog",     RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dplinecor",     RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dplinedado",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dplinedadodo",  RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dplinedash",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dplinedot",     RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dplinegray",    RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dplinehollow",  RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dplinesolid",   RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dplinew",       RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dppolycount",   RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"dppolygon",     RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dppolyline",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpptx",         RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dppty",         RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dprect",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dproundr",      RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpshadow",      RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpshadx",       RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dpshady",       RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dptxbx",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dptxbxmar",     RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dptxbxtext",    RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"dpx",           RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dpxsize",       RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dpy",           RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dpysize",       RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"dropcapli",     RTP_F_DoParagraph,       0,                     RTP_F_ArgNumber},
    {"dropcapt",      RTP_F_DoParagraph,       0,                     RTP_F_ArgNumber},
    {"ds",            RTP_F_DoStyle,           RcDs,                  RTP_F_ArgNumber},
    {"dxfrtext",      RTP_F_DoParagraph,       0,                     RTP_F_ArgTwips},
    {"dy",            RTP_F_DoDatePart,        RcDy,                  RTP_F_ArgNumber},
    {"edmins",        RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"emdash",        RTP_F_DoQuote,           RcEmdash,              RTP_F_ArgFlag},
    {"emspace",       RTP_F_DoSpecialChar,     RcNonBreakingSpace,    RTP_F_ArgFlag},
    {"endash",        RTP_F_DoQuote,           RcEndash,              RTP_F_ArgFlag},
    {"enddoc",        RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"endnhere",      RTP_F_DoSection,         RcEndnhere,            RTP_F_ArgFlag},
    {"endnotes",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"enspace",       RTP_F_DoSpecialChar,     RcNonBreakingSpace,    RTP_F_ArgFlag},
    {"expnd",         RTP_F_DoCharacter,       RcExpnd,               RTP_F_ArgQuarterPoints},
    {"expndtw",       RTP_F_DoCharacter,       RcExpnd,               RTP_F_ArgTwips},
    {"f",             RTP_F_DoCharacter,       RcF,                   RTP_F_ArgNumber},
    {"facingp",       RTP_F_DoSection,         RcFacingp,             RTP_F_ArgFlag},
    {"facpgsxn",      RTP_F_DoSection,         RcFacingp,             RTP_F_ArgFlag},
    {"falt",          RTP_F_DoCharacter,       0,                     RTP_F_ArgSkipText},
    {"fbidi",         RTP_F_DoCharacter,       RcFbidi,               RTP_F_ArgFlag},
    {"fcharset",      RTP_F_DoCharacter,       RcCchs,                RTP_F_ArgNumber},
    {"fdecor",        RTP_F_DoCharacter,       RcFdecor,              RTP_F_ArgFlag},
    {"fet",           RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"fi",            RTP_F_DoParagraph,       RcFi,                  RTP_F_ArgTwips},
    {"field",         RTP_F_DoDestination,     RcField,               RTP_F_ArgFlag},
    {"fldalt",        RTP_F_DoParagraph,       0,                     RTP_F_ArgFlag},
    {"flddirty",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"fldedit",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"fldinst",       RTP_F_DoDestination,     RcField,               RTP_F_ArgNone},
    {"fldlock",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"fldpriv",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"fldrslt",       RTP_F_DoDestination,     RcFldrslt,             RTP_F_ArgFlag},
    {"fmodern",       RTP_F_DoCharacter,       RcFmodern,             RTP_F_ArgFlag},
    {"fn",            RTP_F_DoDocument,        0,                     RTP_F_ArgNumber},
    {"fnil",          RTP_F_DoCharacter,       RcFnil,                RTP_F_ArgFlag},
    {"fontemb",       RTP_F_DoCharacter,       0,                     RTP_F_ArgFlag},
    {"fontfile",      RTP_F_DoCharacter,       0,                     RTP_F_ArgText},
    {"fonttbl",       RTP_F_DoDestination,     RcFonttbl,             RTP_F_ArgFlag},
    {"footer",        RTP_F_DoDestination,     RcFooter,              RTP_F_ArgFlag},
    {"footerf",       RTP_F_DoDestination,     RcFooterf,             RTP_F_ArgFlag},
    {"footerl",       RTP_F_DoDestination,     RcFooterl,             RTP_F_ArgFlag},
    {"footerr",       RTP_F_DoDestination,     RcFooterr,             RTP_F_ArgFlag},
    {"footery",       RTP_F_DoSection,         RcFootery,             RTP_F_ArgTwips},
    {"footnote",      RTP_F_DoDestination,     RcFootnote,            RTP_F_ArgFlag},
    {"formdisp",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"formprot",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"formshade",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"fprq",          RTP_F_DoCharacter,       RcFprq,                RTP_F_ArgNumber},
    {"fracwidth",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"froman",        RTP_F_DoCharacter,       RcFroman,              RTP_F_ArgFlag},
    {"fs",            RTP_F_DoCharacter,       RcFs,                  RTP_F_ArgHalfPoints},
    {"fscript",       RTP_F_DoCharacter,       RcFscript,             RTP_F_ArgFlag},
    {"fswiss",        RTP_F_DoCharacter,       RcFswiss,              RTP_F_ArgFlag},
    {"ftech",         RTP_F_DoCharacter,       RcFtech,               RTP_F_ArgFlag},
    {"ftnalt",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"ftnbj",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"ftncn",         RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"ftnil",         RTP_F_DoCharacter,       0,                     RTP_F_ArgFlag},
    {"ftnnalc",       RTP_F_DoParagraph,       RcFtnnalc,             RTP_F_ArgFlag},
    {"ftnnar",        RTP_F_DoParagraph,       RcFtnnar,              RTP_F_ArgFlag},
    {"ftnnauc",       RTP_F_DoParagraph,       RcFtnnauc,             RTP_F_ArgFlag},
    {"ftnnchi",       RTP_F_DoParagraph,       RcFtnnchi,             RTP_F_ArgFlag},
    {"ftnnrlc",       RTP_F_DoParagraph,       RcFtnnrlc,             RTP_F_ArgFlag},
    {"ftnnruc",       RTP_F_DoParagraph,       RcFtnnruc,             RTP_F_ArgFlag},
    {"ftnrestart",    RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"ftnrstcont",    RTP_F_DoParagraph,       RcFtnrstcont,          RTP_F_ArgFlag},
    {"ftnrstpg",      RTP_F_DoParagraph,       RcFtnrstpg,            RTP_F_ArgFlag},
    {"ftnsep",        RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"ftnsepc",       RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"ftnstart",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"ftntj",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"fttruetype",    RTP_F_DoCharacter,       0,                     RTP_F_ArgFlag},
    {"green",         RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"gutter",        RTP_F_DoDocument,        RcGutter,              RTP_F_ArgTwips},
    {"guttersxn",     RTP_F_DoSection,         RcGuttersxn,           RTP_F_ArgTwips},
    {"header",        RTP_F_DoDestination,     RcHeader,              RTP_F_ArgFlag},
    {"headerf",       RTP_F_DoDestination,     RcHeaderf,             RTP_F_ArgFlag},
    {"headerl",       RTP_F_DoDestination,     RcHeaderl,             RTP_F_ArgFlag},
    {"headerr",       RTP_F_DoDestination,     RcHeaderr,             RTP_F_ArgFlag},
    {"headery",       RTP_F_DoSection,         RcHeadery,             RTP_F_ArgTwips},
    {"hr",            RTP_F_DoDatePart,        RcHr,                  RTP_F_ArgNumber},
    {"hyphauto",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"hyphcaps",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"hyphconsec",    RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"hyphhotz",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"hyphpar",       RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"i",             RTP_F_DoCharacter,       RcI,                   RTP_F_ArgNumber},
    {"id",            RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"import",        RTP_F_DoIncludePicture,  RcImport,              RTP_F_ArgBlank},
    {"include",       RTP_F_DoIgnore,          0,                     RTP_F_ArgBlank},
    {"includepicture", RTP_F_DoIncludePicture,  RcImport,              RTP_F_ArgBlank},
    {"info",          RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"intbl",         RTP_F_DoDestination,     RcIntbl,               RTP_F_ArgFlag},
    {"ixe",           RTP_F_DoIndexFormat,     RcIxe,                 RTP_F_ArgFlag},
    {"keep",          RTP_F_DoParagraph,       RcKeep,                RTP_F_ArgFlag},
    {"keepn",         RTP_F_DoParagraph,       RcKeepn,               RTP_F_ArgFlag},
    {"kerning",       RTP_F_DoCharacter,       RcKerning,             RTP_F_ArgHalfPoints},
    {"keycode",       RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"keywords",      RTP_F_DoDocument,        RcKeywords,            RTP_F_ArgFlag},
    {"landscape",     RTP_F_DoDocument,        RcLandscape,           RTP_F_ArgFlag},
    {"lang",          RTP_F_DoCharacter,       RcLang,                RTP_F_ArgNumber},
    {"ldblquote",     RTP_F_DoQuote,           RcLdblquote,           RTP_F_ArgFlag},
    {"level",         RTP_F_DoParagraph,       RcLevel,               RTP_F_ArgNumber},
    {"li",            RTP_F_DoParagraph,       RcLi,                  RTP_F_ArgTwips},
    {"line",          RTP_F_DoSpecialChar,     RcLine,                RTP_F_ArgFlag},
    {"linebetcol",    RTP_F_DoSection,         RcLinebetcol,          RTP_F_ArgFlag},
    {"linecont",      RTP_F_DoSection,         RcLinecont,            RTP_F_ArgFlag},
    {"linemod",       RTP_F_DoSection,         RcLinemod,             RTP_F_ArgNumber},
    {"lineppage",     RTP_F_DoSection,         RcLineppage,           RTP_F_ArgFlag},
    {"linerestart",   RTP_F_DoSection,         RcLinerestart,         RTP_F_ArgFlag},
    {"linestart",     RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"linestarts",    RTP_F_DoSection,         RcLinestarts,          RTP_F_ArgNumber},
    {"linex",         RTP_F_DoSection,         RcLinex,               RTP_F_ArgTwips},
    {"linkself",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"linkstyles",    RTP_F_DoStyle,           0,                     RTP_F_ArgFlag},
    {"lndscpsxn",     RTP_F_DoSection,         RcLndscpsxn,           RTP_F_ArgFlag},
    {"lotusoutlinelevel", RTP_F_DoParagraph,       RcLevel,               RTP_F_ArgNumber},
    {"lquote",        RTP_F_DoQuote,           RcLquote,              RTP_F_ArgFlag},
    {"ltrcell",       RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"ltrch",         RTP_F_DoCharacter,       0,                     RTP_F_ArgFlag},
    {"ltrdoc",        RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"ltrmark",       RTP_F_DoCharacter,       0,                     RTP_F_ArgFlag},
    {"ltrpar",        RTP_F_DoParagraph,       0,                     RTP_F_ArgFlag},
    {"ltrrow",        RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"ltrsect",       RTP_F_DoSection,         0,                     RTP_F_ArgFlag},
    {"mac",           RTP_F_DoDocument,        RcMac,                 RTP_F_ArgFlag},
    {"macpict",       RTP_F_DoPicture,         RcMacpict,             RTP_F_ArgFlag},
    {"makebackup",    RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"margb",         RTP_F_DoDocument,        RcMargb,               RTP_F_ArgTwips},
    {"margbsxn",      RTP_F_DoSection,         RcMargbsxn,            RTP_F_ArgTwips},
    {"margl",         RTP_F_DoDocument,        RcMargl,               RTP_F_ArgTwips},
    {"marglsxn",      RTP_F_DoSection,         RcMarglsxn,            RTP_F_ArgTwips},
    {"margmirror",    RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"margr",         RTP_F_DoDocument,        RcMargr,               RTP_F_ArgTwips},
    {"margrsxn",      RTP_F_DoSection,         RcMargrsxn,            RTP_F_ArgTwips},
    {"margt",         RTP_F_DoDocument,        RcMargt,               RTP_F_ArgTwips},
    {"margtsxn",      RTP_F_DoSection,         RcMargtsxn,            RTP_F_ArgTwips},
    {"min",           RTP_F_DoDatePart,        RcMin,                 RTP_F_ArgNumber},
    {"mo",            RTP_F_DoDatePart,        RcMo,                  RTP_F_ArgNumber},
    {"nextfile",      RTP_F_DoIgnore,          0,                     RTP_F_ArgText},
    {"nocolbal",      RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"noextrasprl",   RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"nofchars",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"nofpages",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"nofwords",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"noline",        RTP_F_DoParagraph,       RcNoline,              RTP_F_ArgFlag},
    {"nosupersub",    RTP_F_DoCharacter,       RcNosupersub,          RTP_F_ArgNumber},
    {"notabind",      RTP_F_DoDocument,        RcNotabind,            RTP_F_ArgFlag},
    {"nowidctlpar",   RTP_F_DoParagraph,       RcNowidctlpar,         RTP_F_ArgFlag},
    {"nowrap",        RTP_F_DoParagraph,       0,                     RTP_F_ArgFlag},
    {"objalias",      RTP_F_DoIgnore,          0,                     RTP_F_ArgSkipText},
    {"objalign",      RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objautlink",    RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objclass",      RTP_F_DoIgnore,          0,                     RTP_F_ArgText},
    {"objcropb",      RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objcropl",      RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objcropr",      RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objcropt",      RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objdata",       RTP_F_DoIgnore,          0,                     RTP_F_ArgSkipText},
    {"object",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objemb",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objh",          RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objicemb",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objlink",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objlock",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objname",       RTP_F_DoIgnore,          0,                     RTP_F_ArgText},
    {"objpub",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objscalex",     RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objscaley",     RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objsect",       RTP_F_DoIgnore,          0,                     RTP_F_ArgSkipText},
    {"objsetsize",    RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objsub",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"objtime",       RTP_F_DoIgnore,          0,                     RTP_F_ArgText},
    {"objtransy",     RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"objw",          RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"operator",      RTP_F_DoDocument,        RcOperator,            RTP_F_ArgFlag},
    {"outl",          RTP_F_DoCharacter,       0,                     RTP_F_ArgNumber},
    {"page",          RTP_F_DoSpecialChar,     RcPage,                RTP_F_ArgFlag},
    {"pagebb",        RTP_F_DoParagraph,       RcPagebb,              RTP_F_ArgFlag},
    {"paperh",        RTP_F_DoDocument,        RcPaperh,              RTP_F_ArgTwips},
    {"paperw",        RTP_F_DoDocument,        RcPaperw,              RTP_F_ArgTwips},
    {"par",           RTP_F_Par,               RcPar,                 RTP_F_ArgFlag},
    {"pard",          RTP_F_DoParagraph,       RcPard,                RTP_F_ArgFlag},
    {"pc",            RTP_F_DoDocument,        RcPc,                  RTP_F_ArgFlag},
    {"pca",           RTP_F_DoDocument,        RcPca,                 RTP_F_ArgFlag},
    {"pghsxn",        RTP_F_DoSection,         RcPghsxn,              RTP_F_ArgTwips},
    {"pgncont",       RTP_F_DoSection,         RcPgncont,             RTP_F_ArgFlag},
    {"pgndec",        RTP_F_DoSection,         RcPgndec,              RTP_F_ArgFlag},
    {"pgnhn",         RTP_F_DoSection,         RcPgnhn,               RTP_F_ArgNumber},
    {"pgnhnsc",       RTP_F_DoSection,         RcPgnhnsc,             RTP_F_ArgFlag},
    {"pgnhnse",       RTP_F_DoSection,         RcPgnhnse,             RTP_F_ArgFlag},
    {"pgnhnsh",       RTP_F_DoSection,         RcPgnhnsh,             RTP_F_ArgFlag},
    {"pgnhnsm",       RTP_F_DoSection,         RcPgnhnsm,             RTP_F_ArgFlag},
    {"pgnhnsn",       RTP_F_DoSection,         RcPgnhnsh,             RTP_F_ArgFlag},
    {"pgnhnsp",       RTP_F_DoSection,         RcPgnhnsp,             RTP_F_ArgFlag},
    {"pgnlcltr",      RTP_F_DoSection,         RcPgnlcltr,            RTP_F_ArgFlag},
    {"pgnlcrm",       RTP_F_DoSection,         RcPgnlcrm,             RTP_F_ArgFlag},
    {"pgnrestart",    RTP_F_DoSection,         RcPgnrestart,          RTP_F_ArgFlag},
    {"pgnstart",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"pgnstarts",     RTP_F_DoSection,         RcPgnstarts,           RTP_F_ArgNumber},
    {"pgnucltr",      RTP_F_DoSection,         RcPgnucltr,            RTP_F_ArgFlag},
    {"pgnucrm",       RTP_F_DoSection,         RcPgnucrm,             RTP_F_ArgFlag},
    {"pgnx",          RTP_F_DoSection,         RcPgnx,                RTP_F_ArgTwips},
    {"pgny",          RTP_F_DoSection,         RcPgny,                RTP_F_ArgTwips},
    {"pgwsxn",        RTP_F_DoSection,         RcPgwsxn,              RTP_F_ArgTwips},
    {"phcol",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"phmrg",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"phpg",          RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"piccropb",      RTP_F_DoPicture,         0,                     RTP_F_ArgTwips},
    {"piccropl",      RTP_F_DoPicture,         0,                     RTP_F_ArgTwips},
    {"piccropr",      RTP_F_DoPicture,         0,                     RTP_F_ArgTwips},
    {"piccropt",      RTP_F_DoPicture,         0,                     RTP_F_ArgTwips},
    {"pich",          RTP_F_DoPicture,         RcPich,                RTP_F_ArgNumber},
    {"pichGoal",      RTP_F_DoPicture,         RcPichgoal,            RTP_F_ArgTwips},
    {"pichgoal",      RTP_F_DoPicture,         RcPichgoal,            RTP_F_ArgTwips},
    {"picscaled",     RTP_F_DoPicture,         0,                     RTP_F_ArgFlag},
    {"picscalex",     RTP_F_DoPicture,         RcPicscalex,           RTP_F_ArgNumber},
    {"picscaley",     RTP_F_DoPicture,         RcPicscaley,           RTP_F_ArgNumber},
    {"pict",          RTP_F_DoDestination,     RcPict,                RTP_F_ArgFlag},
    {"picw",          RTP_F_DoPicture,         RcPicw,                RTP_F_ArgNumber},
    {"picwGoal",      RTP_F_DoPicture,         RcPicwgoal,            RTP_F_ArgTwips},
    {"picwgoal",      RTP_F_DoPicture,         RcPicwgoal,            RTP_F_ArgTwips},
    {"plain",         RTP_F_DoCharacter,       RcPlain,               RTP_F_ArgFlag},
    {"pmmetafile",    RTP_F_DoPicture,         RcPmmetafile,          RTP_F_ArgNumber},
    {"pn",            RTP_F_DoDestination,     RcPn,                  RTP_F_ArgFlag},
    {"pnb",           RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pncaps",        RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pncard",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pncf",          RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pndec",         RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnf",           RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnfs",          RTP_F_DoConsume,         0,                     RTP_F_ArgHalfPoints},
    {"pni",           RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnindent",      RTP_F_DoConsume,         0,                     RTP_F_ArgTwips},
    {"pnlcltr",       RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnlcrm",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnlvl",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnlvlblt",      RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnlvlbody",     RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnlvlcont",     RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnord",         RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnordt",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnprev",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnqc",          RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnql",          RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnqr",          RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnscaps",       RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnseclvl",      RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"pnsp",          RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnstart",       RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnstrike",      RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pntext",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pntxta",        RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"pntxtb",        RTP_F_DoDestination,     0,                     RTP_F_ArgFlag},
    {"pnucltr",       RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnucrm",        RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnul",          RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnuld",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnuldb",        RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"pnulnone",      RTP_F_DoConsume,         0,                     RTP_F_ArgFlag},
    {"pnulw",         RTP_F_DoConsume,         0,                     RTP_F_ArgNumber},
    {"posnegx",       RTP_F_DoParagraph,       0,                     RTP_F_ArgTwips},
    {"posnegy",       RTP_F_DoParagraph,       0,                     RTP_F_ArgTwips},
    {"posx",          RTP_F_DoIgnore,          0,                     RTP_F_ArgTwips},
    {"posxc",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"posxi",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"posxl",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"posxo",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"posxr",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"posy",          RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"posyb",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"posyc",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"posyil",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"posyt",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"prcolbl",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"printdata",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"printdate",     RTP_F_DoField,           RcChdate,              RTP_F_ArgBlank},
    {"printim",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"printtime",     RTP_F_DoField,           RcChtime,              RTP_F_ArgBlank},
    {"psover",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"pubauto",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"pvmgr",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"pvpara",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"pvpg",          RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"qc",            RTP_F_DoParagraph,       RcQc,                  RTP_F_ArgFlag},
    {"qj",            RTP_F_DoParagraph,       RcQj,                  RTP_F_ArgFlag},
    {"ql",            RTP_F_DoParagraph,       RcQl,                  RTP_F_ArgFlag},
    {"qr",            RTP_F_DoParagraph,       RcQr,                  RTP_F_ArgFlag},
    {"rdblquote",     RTP_F_DoQuote,           RcRdblquote,           RTP_F_ArgFlag},
    {"red",           RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"ref",           RTP_F_DoDestination,     0,                     RTP_F_ArgBlank},
    {"result",        RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"revbar",        RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"revised",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"revisions",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"revprop",       RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"revtim",        RTP_F_DoDocument,        RcRevtim,              RTP_F_ArgFlag},
    {"ri",            RTP_F_DoParagraph,       RcRi,                  RTP_F_ArgTwips},
    {"row",           RTP_F_DoRow,             RcRow,                 RTP_F_ArgFlag},
    {"rquote",        RTP_F_DoQuote,           RcRquote,              RTP_F_ArgFlag},
    {"rsltbmp",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"rsltmerge",     RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"rsltpict",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"rsltrtf",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"rslttxt",       RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"rtf",           RTP_F_DoIgnore,          RcRtf,                 RTP_F_ArgNumber},
    {"rtlcell",       RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"rtlch",         RTP_F_DoCharacter,       0,                     RTP_F_ArgFlag},
    {"rtldoc",        RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"rtlmark",       RTP_F_DoCharacter,       0,                     RTP_F_ArgFlag},
    {"rtlpar",        RTP_F_DoParagraph,       0,                     RTP_F_ArgFlag},
    {"rtlrow",        RTP_F_DoTable,           0,                     RTP_F_ArgFlag},
    {"rtlsect",       RTP_F_DoSection,         0,                     RTP_F_ArgFlag},
    {"rxe",           RTP_F_DoIndexFormat,     RcRxe,                 RTP_F_ArgText},
    {"s",             RTP_F_DoStyle,           RcS,                   RTP_F_ArgNumber},
    {"sa",            RTP_F_DoParagraph,       RcSa,                  RTP_F_ArgTwips},
    {"sb",            RTP_F_DoParagraph,       RcSb,                  RTP_F_ArgTwips},
    {"sbasedon",      RTP_F_DoStyle,           RcSbasedon,            RTP_F_ArgNumber},
    {"sbkcol",        RTP_F_DoSection,         RcSbkcol,              RTP_F_ArgFlag},
    {"sbkeven",       RTP_F_DoSection,         RcSbkeven,             RTP_F_ArgFlag},
    {"sbknone",       RTP_F_DoSection,         RcSbknone,             RTP_F_ArgFlag},
    {"sbkodd",        RTP_F_DoSection,         RcSbkodd,              RTP_F_ArgFlag},
    {"sbkpage",       RTP_F_DoSection,         RcSbkpage,             RTP_F_ArgFlag},
    {"sbys",          RTP_F_DoParagraph,       RcSbys,                RTP_F_ArgFlag},
    {"scaps",         RTP_F_DoCharacter,       RcScaps,               RTP_F_ArgNumber},
    {"sec",           RTP_F_DoDatePart,        RcSec,                 RTP_F_ArgNumber},
    {"sect",          RTP_F_EndSection,        0,                     RTP_F_ArgFlag},
    {"sectd",         RTP_F_DoSection,         RcSectd,               RTP_F_ArgFlag},
    {"sectnum",       RTP_F_DoField,           RcSectnum,             RTP_F_ArgFlag},
    {"setunlocked",   RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"shad",          RTP_F_DoCharacter,       RcShad,                RTP_F_ArgNumber},
    {"shading",       RTP_F_DoParagraph,       RcShading,             RTP_F_ArgNumber},
    {"shadowbl",      RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"shadowvw",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"shift",         RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"sl",            RTP_F_DoParagraph,       RcSl,                  RTP_F_ArgTwips},
    {"slmult",        RTP_F_DoParagraph,       0,                     RTP_F_ArgNumber},
    {"snext",         RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"softcol",       RTP_F_DoSpecialChar,     RcSoftcol,             RTP_F_ArgFlag},
    {"softlheight",   RTP_F_DoSpecialChar,     0,                     RTP_F_ArgTwips},
    {"softline",      RTP_F_DoSpecialChar,     RcSoftline,            RTP_F_ArgFlag},
    {"softpage",      RTP_F_DoSpecialChar,     RcSoftpage,            RTP_F_ArgFlag},
    {"sprsspbf",      RTP_F_DoIgnore,          0,                     RTP_F_ArgFlag},
    {"strike",        RTP_F_DoCharacter,       RcStrike,              RTP_F_ArgTwips},
    {"stylesheet",    RTP_F_DoDestination,     RcStylesheet,          RTP_F_ArgFlag},
    {"sub",           RTP_F_DoCharacter,       RcSub,                 RTP_F_ArgNumber},
    {"subdocument",   RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"subject",       RTP_F_DoDocument,        RcSubject,             RTP_F_ArgFlag},
    {"super",         RTP_F_DoCharacter,       RcSuper,               RTP_F_ArgNumber},
    {"symbol",        RTP_F_DoDestination,     RcSymbol,              RTP_F_ArgBlank},
    {"tab",           RTP_F_DoSpecialChar,     RcTab,                 RTP_F_ArgFlag},
    {"tb",            RTP_F_DoTab,             0,                     RTP_F_ArgTwips},
    {"tc",            RTP_F_DoDestination,     RcTc,                  RTP_F_ArgFlag},
    {"tcf",           RTP_F_DoTocEntry,        0,                     RTP_F_ArgNumber},
    {"tcl",           RTP_F_DoTocEntry,        RcTcl,                 RTP_F_ArgNumber},
    {"tcn",           RTP_F_DoDestination,     RcTc,                  RTP_F_ArgFlag},
    {"template",      RTP_F_DoIgnore,          0,                     RTP_F_ArgText},
    {"time",          RTP_F_DoField,           RcChtime,              RTP_F_ArgFlag},
    {"title",         RTP_F_DoDocument,        RcTitle,               RTP_F_ArgFlag},
    {"titlepg",       RTP_F_DoSection,         RcTitlepg,             RTP_F_ArgFlag},
    {"tldot",         RTP_F_DoTab,             RcTldot,               RTP_F_ArgFlag},
    {"tleq",          RTP_F_DoTab,             RcTleq,                RTP_F_ArgFlag},
    {"tlhyph",        RTP_F_DoTab,             RcTlhyph,              RTP_F_ArgFlag},
    {"tlth",          RTP_F_DoTab,             RcTlth,                RTP_F_ArgFlag},
    {"tlul",          RTP_F_DoTab,             RcTlth,                RTP_F_ArgFlag},
    {"tqc",           RTP_F_DoTab,             RcTqc,                 RTP_F_ArgFlag},
    {"tqdec",         RTP_F_DoTab,             RcTqdec,               RTP_F_ArgFlag},
    {"tqr",           RTP_F_DoTab,             RcTqr,                 RTP_F_ArgFlag},
    {"trbrdrb",       RTP_F_DoTable,           RcClbrdrb,             RTP_F_ArgFlag},
    {"trbrdrh",       RTP_F_DoTable,           RcClbrdrt,             RTP_F_ArgFlag},
    {"trbrdrl",       RTP_F_DoTable,           RcClbrdrl,             RTP_F_ArgFlag},
    {"trbrdrr",       RTP_F_DoTable,           RcClbrdrr,             RTP_F_ArgFlag},
    {"trbrdrt",       RTP_F_DoTable,           RcClbrdrt,             RTP_F_ArgFlag},
    {"trbrdrv",       RTP_F_DoTable,           RcClbrdrr,             RTP_F_ArgFlag},
    {"trgaph",        RTP_F_DoTable,           RcTrgaph,              RTP_F_ArgTwips},
    {"trhdr",         RTP_F_DoTable,           RcTrhdr,               RTP_F_ArgFlag},
    {"trkeep",        RTP_F_DoTable,           RcTrkeep,              RTP_F_ArgFlag},
    {"trleft",        RTP_F_DoTable,           RcTrleft,              RTP_F_ArgTwips},
    {"trowd",         RTP_F_DoTable,           RcTrowd,               RTP_F_ArgFlag},
    {"trqc",          RTP_F_DoTable,           RcTrqc,                RTP_F_ArgFlag},
    {"trql",          RTP_F_DoTable,           RcTrql,                RTP_F_ArgFlag},
    {"trqr",          RTP_F_DoTable,           RcTrqr,                RTP_F_ArgFlag},
    {"trrh",          RTP_F_DoTable,           RcTrrh,                RTP_F_ArgTwips},
    {"tx",            RTP_F_DoTab,             RcTx,                  RTP_F_ArgTwips},
    {"txe",           RTP_F_DoIndexFormat,     RcTxe,                 RTP_F_ArgFlag},
    {"ul",            RTP_F_DoCharacter,       RcUl,                  RTP_F_ArgNumber},
    {"uld",           RTP_F_DoCharacter,       RcUl,                  RTP_F_ArgNumber},
    {"uldb",          RTP_F_DoCharacter,       RcUldb,                RTP_F_ArgNumber},
    {"ulnone",        RTP_F_DoCharacter,       RcUlnone,              RTP_F_ArgFlag},
    {"ulw",           RTP_F_DoCharacter,       RcUl,                  RTP_F_ArgNumber},
    {"up",            RTP_F_DoCharacter,       RcUp,                  RTP_F_ArgNumber},
    {"v",             RTP_F_DoCharacter,       RcV,                   RTP_F_ArgNumber},
    {"vern",          RTP_F_DoIgnore,          0,                     RTP_F_ArgNumber},
    {"version",       RTP_F_DoDocument,        RcVersion,             RTP_F_ArgNumber},
    {"vertalb",       RTP_F_DoSection,         RcVertalb,             RTP_F_ArgFlag},
    {"vertalc",       RTP_F_DoSection,         RcVertalc,             RTP_F_ArgFlag},
    {"vertalj",       RTP_F_DoSection,         RcVertalj,             RTP_F_ArgFlag},
    {"vertalt",       RTP_F_DoSection,         RcVertalt,             RTP_F_ArgFlag},
    {"wbitmap",       RTP_F_DoPicture,         RcWbitmap,             RTP_F_ArgNumber},
    {"wbmbitspixel",  RTP_F_DoPicture,         0,                     RTP_F_ArgNumber},
    {"wbmplanes",     RTP_F_DoPicture,         0,                     RTP_F_ArgNumber},
    {"wbmwidthbytes", RTP_F_DoPicture,         0,                     RTP_F_ArgNumber},
    {"widowctrl",     RTP_F_DoParagraph,       RcWidowctrl,           RTP_F_ArgFlag},
    {"wmetafile",     RTP_F_DoPicture,         RcPmmetafile,          RTP_F_ArgNumber},
    {"wraptrsp",      RTP_F_DoDocument,        0,                     RTP_F_ArgFlag},
    {"xe",            RTP_F_DoDestination,     RcXe,                  RTP_F_ArgFlag},
    {"xef",           RTP_F_DoDestination,     RcXe,                  RTP_F_ArgFlag},
    {"yr",            RTP_F_DoDatePart,        RcYr,                  RTP_F_ArgNumber},
    {"zwj",           RTP_F_DoSpecialChar,     0,                     RTP_F_ArgFlag},
    {"zwnj",          RTP_F_DoSpecialChar,     0,                     RTP_F_ArgFlag},
    {"{",             RTP_F_DoEscapedChar,     RcOpenBrace,           RTP_F_ArgNone},
    {"|",             RTP_F_DoIgnore,          0,                     RTP_F_ArgNone},
    {"}",             RTP_F_DoEscapedChar,     RcCloseBrace,          RTP_F_ArgNone},
    {"~",             RTP_F_DoSpecialChar,     RcNonBreakingSpace,    RTP_F_ArgNone},
};

// Taken from the array, so a new row is counted without further change. Rows may share a handler
// and a code, as "tlul" and "tlth" do with RcTlth, so the count is one of spellings and not of
// distinct meanings.
static constexpr int32_t wordCount = static_cast<int32_t>(sizeof controlWords / sizeof controlWords[0]);

// The order the table is kept in: byte by byte, with a word before any longer word that begins
// with it, so "par" comes before "pard". Capitals sort before the backslash and the backslash
// before small letters, which is why the rows with doubled backslashes stand between "\S" and
// "\f".
static constexpr bool wordLess(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  // Compared as unsigned, the same way compareWord does it. If one of the two used plain char,
  // bytes from 0x80 upwards could sort differently in the check and in the search. Two equal words
  // both end on zero here and give false, so a repeated word fails the check in tableSorted.
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

// Walks over neighbouring rows at compile time and wants each strictly less than the next. That
// one condition covers both order and uniqueness, because the relation carries along the chain of
// rows.
static constexpr bool tableSorted() {
  // Starts at 1 because each step looks back at the row before it; the first row has none.
  for (int32_t i = 1; i < wordCount; ++i)
    if (!wordLess(controlWords[i - 1].word, controlWords[i].word)) return false;
  return true;
}
// The binary search in LookupWord depends on this. With a row out of place some words would no
// longer be found, although they stand in the table, so a wrongly inserted row stops the build
// instead of failing at run time.
static_assert(tableSorted(), "the control words are sorted and each stands once");

// The table is private to this file, and this gives its length to code outside it.
int32_t RTP_F_ControlWordCount() { return wordCount; }

// Compares the word of n characters with a row's word, as strcmp does.
static int compareWord(const char* word, int32_t n, const char* row) {
  // The word is not terminated, since it lies in the middle of the RTF text, so its length decides
  // where it ends. The row's word does end in a zero byte.
  for (int32_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(word[i]), b = static_cast<unsigned char>(row[i]);
    // The row's word ended first, so the word is the longer one and sorts after it: "pard" against
    // "par" reaches this on the fourth character and gives 1. Returning here also keeps the loop
    // from reading the row beyond its terminator.
    if (b == 0) return 1;
    // Must give the same order as wordLess, which checked the table; otherwise the search would
    // turn into the wrong half.
    if (a != b) return a < b ? -1 : 1;
  }
  // All n characters agree. It is a match only if the row's word ends here too; "pa" against "par"
  // gives -1, so a prefix does not pass for the whole word.
  return row[n] == 0 ? 0 : -1;
}

// Written out for the plain ASCII letters so that the result does not depend on the locale, and so
// that a char with a negative value is merely not a letter. Digits, signs and blanks end a word,
// which is what divides "fs24" into a word and its number.
static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of the word at p, without the backslash or the argument: "fs24" gives 2. The text must
// hold a non-letter after the word, and a terminating zero is enough.
int32_t RTP_F_WordLength(const char* p) {
  // Any other character is a word of its own, such as the quote in "\'e9" or the tilde in "\~". A
  // zero byte is no word and gives 0.
  if (!isLetter(*p)) return *p ? 1 : 0;
  // Every letter up to the first non-letter counts, whether or not a shorter word would fit, so
  // "pard" is never read as "par" followed by "d".
  int32_t n = 0;
  while (isLetter(p[n])) ++n;
  return n;
}

// Finds the table row for the word at the given place, which is the first character of the word
// itself. A hit has two side effects on the state, the row found and the new read position; a miss
// changes neither, so the caller can still deal with the text at the old position.
const RtpCtlWord* RTP_F_LookupWord(CnvContext* context, char* word) {
  RtpState* s = RTP_F_State(context);
  // Stays 0 when the word is an empty string, and that case is refused below before the search
  // starts.
  int32_t n = 0;
  if (isLetter(*word)) {
    // Matching is by whole runs of letters and respects case. "DATE" and "date" are rows of their
    // own, while "Date" has none and is not found.
    n = RTP_F_WordLength(word);
  } else if (*word == '\\' && s->group && s->group->destination == DestSymbol) {
    // A field switch written with doubled backslashes: the backslashes and the letters are one word.
    while (word[n] == '\\') ++n;
    while (isLetter(word[n])) ++n;
  } else if (*word) {
    // Any other character stands for itself: braces, tilde, hyphen, the digits 0 to 2 and the line
    // ends have rows like that. A backslash outside the symbol destination comes here too and
    // finds the one-character backslash row.
    n = 1;
  }
  // Nothing to look up, or longer than a control word may be. The limit has to be at least the
  // length of the longest row, "lotusoutlinelevel" with 17 letters, or that row could not be
  // reached.
  if (n == 0 || n > RtpWordSize) return nullptr;
  // Both bounds are inclusive. The part still to be searched is low to high, and it is empty as
  // soon as low passes high, which is how a word without a row ends the loop.
  int32_t low = 0, high = wordCount - 1;
  while (low <= high) {
    // Rounds down, and since either bound moves past mid after a mismatch, the range shrinks on
    // each turn and the loop comes to an end.
    int32_t mid = (low + high) / 2;
    int cmp = compareWord(word, n, controlWords[mid].word);
    if (cmp == 0) {
      // The row itself is remembered, not only its code, because several spellings can share a
      // code. The pointer stays valid for the whole run, since the table is static.
      s->lastWord = &controlWords[mid];
      // The read position now stands directly behind the word, which is where the argument readers
      // begin: for "fs24 x" it is on the "2".
      s->pos = word + n;
      return &controlWords[mid];
    }
    // A negative result means that the word sorts before the middle row, so only the rows below it
    // are left.
    if (cmp < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  // No row has this word. Neither lastWord nor the read position was touched on the way, so
  // lastWord still names the word found before.
  return nullptr;
}

// ---- Argument readers ----

static bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// For words that take neither a number nor a delimiter. The read position stays where it is, so in
// "\~ x" the blank after the tilde is text and is kept. The buffer is still emptied, so no old
// text is left in it.
int32_t RTP_F_ArgNone(CnvContext*, char* buffer) {
  buffer[0] = 0;
  return 0;
}

// Takes the one delimiter that may follow a word. The result tells whether there was one, 1 or 0,
// and is not a number from the text.
int32_t RTP_F_ArgBlank(CnvContext* context, char* buffer) {
  RtpState* s = RTP_F_State(context);
  // Writes a single byte only, so a buffer of one byte is enough; ArgWord relies on that.
  buffer[0] = 0;
  // One blank or one newline at most. In "\tab  x" the first blank goes with the word and the
  // second remains as text. A tab or a carriage return is not a delimiter here and stays at the
  // read position.
  if (*s->pos == ' ' || *s->pos == '\n') {
    ++s->pos;
    return 1;
  }
  return 0;
}

// The usual reader for words without a number, and the last step of ArgNumber and ArgWord, so the
// rule about delimiters in fields stands in one place.
int32_t RTP_F_ArgFlag(CnvContext* context, char* buffer) {
  RtpState* s = RTP_F_State(context);
  buffer[0] = 0;
  // Inside a field instruction the blank is left alone, and the result is 0 even if one follows.
  // The blank is itself a stop for field runs, so the scan still meets it between the words.
  // Without an open group the ordinary rule applies.
  if (s->group && s->group->destination == DestField) return 0;
  return RTP_F_ArgBlank(context, buffer);
}

// Reads the two hexadecimal digits after "\'" and returns the character code, 0 to 255 for proper
// digits. No delimiter is taken afterwards: in "\'e9 x" the blank belongs to the text.
int32_t RTP_F_ArgHex(CnvContext* context, char* buffer) {
  RtpState* s = RTP_F_State(context);
  buffer[0] = 0;
  int32_t value = 0;
  // Counts the digits taken and outlives the loop, because the result depends on whether there was
  // any digit.
  int i = 0;
  // A file that ends inside the escape ends it there: no character is made of nothing.
  for (; i < 2 && s->pos < s->end && *s->pos; ++i) {
    // Unsigned, so the bit tests below and the widening to int give the same result for bytes from
    // 0x80 upwards. The position moves on with each character used.
    uint8_t c = static_cast<uint8_t>(*s->pos++);
    // Letters have bit 0x40 set and digits do not. The low three bits of "a" to "f", in either
    // case, are 1 to 6, and adding 9 gives 10 to 15. So "e9" is 5 + 9 = 14 for the first digit,
    // then 14 * 16 + 9 = 233.
    value = value * 16 + ((c & 0x40) ? (c & 7) + 9 : (c & 15));
  }
  // Zero would be a valid code, so the absence of digits needs its own value. One digit before the
  // end is still used: "4" alone gives 4.
  return i == 0 ? CtmMissing32 : value;
}

// Sign and digits at the read position; missing when there is neither.
static int32_t signedNumber(RtpState* s) {
  // The sign needs two flags, since "there was a sign" decides whether a number is present at all,
  // while "it was a minus" decides its value.
  bool sign = false, negative = false;
  if (*s->pos == '-' || *s->pos == '+') {
    negative = *s->pos == '-';
    sign = true;
    ++s->pos;
  }
  // Nothing has been consumed at this point, so after a missing number the read position still
  // stands behind the word. A sign without digits does count as a number and gives 0.
  if (!sign && !(*s->pos >= '0' && *s->pos <= '9')) return CtmMissing32;
  // Unsigned for the same reason as in binaryStart: a number with too many digits wraps around
  // instead of overflowing. All its digits are consumed in any case, so none is left over as text.
  uint32_t n = 0;
  while (*s->pos >= '0' && *s->pos <= '9') n = n * 10u + static_cast<uint32_t>(*s->pos++ - '0');
  // The negation is done in unsigned arithmetic too, because negating the lowest int32_t value
  // would overflow. For "-720" the unsigned difference converts back to -720.
  return static_cast<int32_t>(negative ? 0u - n : n);
}

// Multiplies a number that has been read by the factor of its unit. The four readers with units
// below share it, so the marker for a missing number is handled in one place.
static int32_t scaled(int32_t value, int32_t factor) {
  // The marker must get through unchanged. Multiplied by the factor it would look like an ordinary
  // measure, and a handler could no longer see that the number was absent.
  if (value == CtmMissing32) return value;
  // Modulo 2^32, so a huge argument wraps without undefined behaviour. Negative values come out
  // right as well: -720 by 50 gives -36000.
  return static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(factor));
}

// Reads an optional number and then the delimiter. In "\b text" there is no number: the result is
// CtmMissing32, and the blank is still consumed, as it is after "\b0 ".
int32_t RTP_F_ArgNumber(CnvContext* context, char* buffer) {
  // Has to come before the delimiter is taken, since the delimiter follows the digits. The other
  // way round, "\fs 24" would take 24 as the argument, although the blank has already ended the
  // word.
  int32_t value = signedNumber(RTP_F_State(context));
  // Called for its effect on the read position and the buffer. Its result only tells whether a
  // delimiter was found and is dropped in favour of the number.
  RTP_F_ArgFlag(context, buffer);
  return value;
}

// Measures are kept in thousandths of a point. A twip is a twentieth of a point, hence the factor
// 50: 1440 twips become 72000, which is 72 points or one inch.
int32_t RTP_F_ArgTwips(CnvContext* context, char* buffer) { return scaled(RTP_F_ArgNumber(context, buffer), 50); }
// Half points to thousandths of a point: the 24 of "\fs24" becomes 12000, a size of 12 points.
int32_t RTP_F_ArgHalfPoints(CnvContext* context, char* buffer) {
  return scaled(RTP_F_ArgNumber(context, buffer), 500);
}
// Quarter points to thousandths of a point: an argument of 4 becomes 1000, one point.
int32_t RTP_F_ArgQuarterPoints(CnvContext* context, char* buffer) {
  return scaled(RTP_F_ArgNumber(context, buffer), 250);
}

// Moves the read position to the next visible character, passing line ends and tabs as well as
// blanks. It looks at no bound and needs a character that is not white at the end of the text; a
// terminating zero is one.
static void skipWhite(RtpState* s) {
  while (isWhite(*s->pos)) ++s->pos;
}

// For arguments that stand apart from their word, as in the field switch "\s 12". Unlike ArgNumber
// it skips white space before the number and takes no delimiter after it.
int32_t RTP_F_ArgNumberAt(CnvContext* context, char* buffer) {
  RtpState* s = RTP_F_State(context);
  buffer[0] = 0;
  // Happens even if no number follows, so with a missing number the read position has still moved
  // past the white space.
  skipWhite(s);
  return signedNumber(s);
}

// Whole points to thousandths of a point, for the size switches of the symbol field: "\s 12" gives
// 12000. A missing number stays missing here as well.
int32_t RTP_F_ArgPoints(CnvContext* context, char* buffer) { return scaled(RTP_F_ArgNumberAt(context, buffer), 1000); }

// Appends one character, with n as the fill level that the caller keeps between calls. Only
// RtpTextKeep characters are kept and further ones are dropped without notice, while the caller's
// scan goes on. The terminator is the caller's task, so the buffer needs room for RtpTextKeep + 1
// bytes.
void RTP_F_KeepChar(RtpState* s, char* buffer, int32_t* n, char c) {
  // A zero byte is noted even when there is no buffer, so skipped text is watched in the same way
  // as copied text. It is never stored, as it would cut the kept string short.
  if (c == 0)
    s->nulSeen = 1;
  else if (buffer && *n < RtpTextKeep)
    buffer[(*n)++] = c;
}

// Steps over the text up to the next "}" of the group, copying what fits when a buffer is given; escaped
// characters and binary data do not end it.
static void textToBrace(RtpState* s, char* buffer) {
  // Counts the characters stored, not those read; the two drift apart once the buffer is full or
  // when zero bytes and binary data are left out.
  int32_t n = 0;
  if (*s->pos == ' ') ++s->pos;  // the delimiter of the word
  // The closing brace is not consumed, so it is still there to close the group. An opening brace
  // has no special meaning and is copied like any other character. If no closing brace comes, the
  // loop ends at state->end.
  while (s->pos < s->end && *s->pos != '}') {
    char c = *s->pos;
    if (c == '\\') {
      // Tested before the plain escape for the same reason as in the skip scan: a brace among the
      // data must not end the text. The data is passed over and does not reach the buffer.
      int32_t count = 0;
      if (char* data = binaryStart(s, s->pos, &count)) {
        s->pos = RTP_F_SkipBinary(s, data, count);
        // The position is already behind the data, and the loop condition has to look at that byte
        // first, as it may be the closing brace or the end.
        continue;
      }
      // A lone backslash as the last byte escapes nothing. Leaving here keeps the position on it
      // and avoids reading a character at state->end.
      if (s->pos + 1 >= s->end) break;
      // The backslash is kept together with its character, so "a\}b" arrives in the buffer with
      // all four characters and an escaped brace can still be told from a bare one.
      if (buffer && n < RtpTextKeep) buffer[n++] = c;
      // Moves on to the escaped character now, so the loop condition never sees it. This is what
      // lets "\}" pass without ending the text.
      c = *++s->pos;
    }
    // White space is replaced one for one, not collapsed, so a carriage return and newline between
    // two words become two blanks.
    RTP_F_KeepChar(s, buffer, &n, isWhite(c) ? ' ' : c);
    ++s->pos;
  }
  // There is always room for this terminator if the buffer holds RtpTextKeep + 1 bytes, because n
  // does not go beyond RtpTextKeep. Text without any characters gives an empty string.
  if (buffer) buffer[n] = 0;
}

// For words whose argument is the rest of the group, such as the name in "{\*\bkmkstart name}",
// which gives "name" in the buffer. The result is always 0; the text is the real one. The read
// position is left on the closing brace.
int32_t RTP_F_ArgText(CnvContext* context, char* buffer) {
  textToBrace(RTP_F_State(context), buffer);
  return 0;
}

// Takes the same path through the text as ArgText and ends at the same place, but keeps nothing.
// Zero bytes on the way are still noted in the state, since KeepChar looks for them before it
// looks at the buffer.
int32_t RTP_F_ArgSkipText(CnvContext* context, char* buffer) {
  textToBrace(RTP_F_State(context), nullptr);
  // textToBrace writes nothing when it gets no buffer, so the caller's buffer has to be emptied
  // here or it would keep the text of an earlier word.
  buffer[0] = 0;
  return 0;
}

// Reads one word, quoted or bare, into the buffer. The first visible character decides which form
// it is. The result is always 0 and says nothing about whether a word was found; an empty buffer
// does.
int32_t RTP_F_ArgWord(CnvContext* context, char* buffer) {
  RtpState* s = RTP_F_State(context);
  skipWhite(s);
  int32_t n = 0;
  char c = *s->pos;
  // Double quote, comma and single quote all open a quoted word, and any of the three closes it;
  // the closing one need not match the opening one.
  if (c == '"' || c == ',' || c == '\'') {
    ++s->pos;
    // Inside quotes neither white space nor a closing brace ends the word, so a name with blanks
    // such as "Times New Roman" stays in one piece. Backslashes have no special meaning and are
    // copied as they stand.
    while (s->pos < s->end && *s->pos != '"' && *s->pos != ',' && *s->pos != '\'') {
      RTP_F_KeepChar(s, buffer, &n, *s->pos);
      ++s->pos;
    }
    // Steps over the closing quote. If the text ended before one was found, the position is
    // already at the end and must not move past it.
    if (s->pos < s->end) ++s->pos;
  } else {
    // A bare word ends before white space or a closing brace. The brace has to stay unread so that
    // the group can still be closed; if it comes at once, the word is empty.
    while (s->pos < s->end && !isWhite(*s->pos) && *s->pos != '}') {
      // Past RtpTextKeep characters this stores nothing more, but the loop still runs to the end
      // of the word, so the tail of an overlong word is not taken for the next argument.
      RTP_F_KeepChar(s, buffer, &n, *s->pos);
      ++s->pos;
    }
  }
  // Has to be done before ArgFlag below moves on, and relies on the same room for RtpTextKeep + 1
  // bytes as textToBrace.
  buffer[n] = 0;
  // ArgFlag empties the buffer it is given. Handing it the caller's buffer would erase the word
  // that was just read, so it gets a byte of its own to clear.
  char scratch[1];
  // Takes the one blank or newline behind the word, except in the field destination, where it is
  // left for the scan. In the quoted form this is the character after the closing quote.
  RTP_F_ArgFlag(context, scratch);
  return 0;
}
