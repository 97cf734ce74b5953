// Tests of the huge-memory helpers, text cleaning and trimming, and the growable string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allg/csi.h"

// Checks memory and string helpers on blocks past 64 KB, on null and empty input, and with exact
// or blind case matching. Table-driven tests run rows of input and expected result through one
// call and name the failing row. The string tests follow a record from creation through appending,
// searching and cleaning to release, which returns null. The last ones push a string to its 16-bit
// limit and pass in a record that is no string.
TEST(Huge, SeventyThousandBytes) {
  const uint32_t n = 70000;
  std::vector<char> source(n), copy(n, 0);
  for (uint32_t i = 0; i < n; ++i) source[i] = static_cast<char>(i * 7 + 3);
  EXPECT_EQ(CSI_F_HugeMemCpy(copy.data(), source.data(), n), copy.data());
  EXPECT_EQ(CSI_F_HugeMemCmp(copy.data(), source.data(), n), 0);
  // Only the last byte differs, so the full compare must reach index 69999, while the one over n -
  // 1 bytes must stop just before it.
  copy[69999] = static_cast<char>(source[69999] + 1);
  EXPECT_NE(CSI_F_HugeMemCmp(copy.data(), source.data(), n), 0);
  EXPECT_EQ(CSI_F_HugeMemCmp(copy.data(), source.data(), n - 1), 0);

  std::vector<char> text(n + 1, 'x');
  text[n] = '\0';
  EXPECT_EQ(CSI_F_HugeStrLen(text.data()), n);
  text[n - 1] = 'y';
  EXPECT_EQ(CSI_F_HugeStrChr(text.data(), 'y'), text.data() + n - 1);
  EXPECT_EQ(CSI_F_HugeStrRChr(text.data(), 'x'), text.data() + n - 2);
  CSI_F_HugeMemSet(copy.data(), 'z', n);
  EXPECT_EQ(copy[0], 'z');
  EXPECT_EQ(copy[n - 1], 'z');
  // The offset is count times element size: 35000 * 2 = 70000, past what 16 bits hold. Below, -10
  // * 7 steps back 70 bytes, to 69930, and the difference is the same in either argument order.
  char* far = static_cast<char*>(CSI_F_HugeAdd(text.data(), 35000, 2));
  EXPECT_EQ(far, text.data() + 70000);
  EXPECT_EQ(CSI_F_HugeDiff(far, text.data()), 70000u);
  EXPECT_EQ(CSI_F_HugeDiff(text.data(), far), 70000u);
  EXPECT_EQ(CSI_F_HugeAdd(far, -10, 7), text.data() + 69930);
}

TEST(Huge, CompareAndSearch) {
  struct Cmp {
    const char* name;
    const char* a;
    const char* b;
    int exact;
    int expected;
  };
  // The sign follows the first differing character: exact 'a' (97) against 'A' (65) gives 1, and
  // blind "abcd" against "ABCE" gives -1 because d comes before e. A null text counts as equal to
  // anything here, so 0 does not prove that two texts match.
  const Cmp compares[] = {
      {"equal", "abc", "abc", 1, 0},
      {"case differs exact", "abc", "ABC", 1, 1},
      {"case differs blind", "abc", "ABC", 0, 0},
      {"last letter greater blind", "abcd", "ABCE", 0, -1},
      {"prefix shorter", "ab", "abc", 1, -1},
      {"null compares equal", nullptr, "x", 1, 0},
  };
  for (const Cmp& c : compares) EXPECT_EQ(CSI_F_HugeStrCmp(c.a, c.b, c.exact), c.expected) << c.name;
  EXPECT_EQ(CSI_F_HugeStrCmpExact("b", "a"), 1);
  EXPECT_EQ(CSI_F_HugeStrNCmp("abcX", "ABCY", 3, 0), 0);
  EXPECT_EQ(CSI_F_HugeStrNCmp("abcX", "ABCY", 4, 0), -1);

  struct Find {
    const char* name;
    const char* text;
    const char* pattern;
    int exact;
    int at;  // -1: not found
  };
  const Find finds[] = {
      {"one character exact", "hello", "l", 1, 2},
      {"one character blind", "HELLO", "l", 0, 2},
      {"lower pattern in capitals exact", "HELLO WORLD", "world", 1, -1},
      {"lower pattern in capitals blind", "HELLO WORLD", "world", 0, 6},
      {"empty pattern", "abc", "", 1, -1},
      {"null text", nullptr, "a", 1, -1},
      {"pattern longer than text", "ab", "abc", 1, -1},
  };
  for (const Find& f : finds) {
    const char* found = CSI_F_HugeStrStr(f.text, f.pattern, f.exact);
    // The offset is taken only when something was found, so the null text row never enters the
    // pointer subtraction.
    EXPECT_EQ(found ? static_cast<int>(found - f.text) : -1, f.at) << f.name;
  }
  EXPECT_EQ(CSI_F_HugeStrSpn("  \tx", " \t"), 3u);
  EXPECT_EQ(CSI_F_HugeStrCSpn("abc=d", "=;"), 3u);
  const char* t = "key=value";
  EXPECT_EQ(CSI_F_HugeStrPBrk(t, "=;"), t + 3);
  char dest[8];
  // The filler shows which bytes the copy leaves alone: three characters of "abcdef" fill the
  // count, no terminator follows, and dest[3] is still '#'.
  std::memset(dest, '#', sizeof dest);
  CSI_F_HugeStrNCpy(dest, "abcdef", 3);
  EXPECT_EQ(std::string(dest, 4), "abc#") << "no terminator before the text ends";
  CSI_F_HugeStrNCpy(dest, "ab", 3);
  EXPECT_STREQ(dest, "ab");
}

TEST(Text, CleanFlagsAndTrim) {
  struct Case {
    const char* name;
    const char* text;
    uint16_t flags;
    const char* expected;
  };
  // The upper and lower flags on their own also drop the blank, so "Ab c" becomes "ABC". Joined
  // with collapse, as in the GrowAppendFind test, one blank between words stays.
  const Case cases[] = {
      {"collapse", "  a  b  ", CsiCleanCollapse, "a b"},
      {"trim only", "  a  b  ", CsiCleanTrim, "a  b"},
      {"squeeze", "  a  b  ", CsiCleanSqueeze, "ab"},
      {"collapse one character", "x", CsiCleanCollapse, "x"},
      {"quotes keep blanks", "a \"b  c\" d", CsiCleanSqueeze, "a\"b  c\"d"},
      {"quotes ordinary", "a \"b  c\"", CsiCleanSqueeze | CsiCleanNoQuotes, "a\"bc\""},
      {"upper", "Ab c", CsiCleanUpper, "ABC"},
      {"lower", "Ab C", CsiCleanLower, "abc"},
      {"no flags", "  A  ", 0, "  A  "},
  };
  for (const Case& c : cases) {
    // Cleaning needs writable text, so each row gets its own copy of the literal.
    std::string buffer = c.text;
    EXPECT_STREQ(CSI_F_CleanText(buffer.data(), c.flags), c.expected) << c.name;
  }
  char blanks[] = " \t\r\n ";
  EXPECT_STREQ(CSI_F_Trim(blanks), "");
  char both[] = "\v x y \f";
  EXPECT_STREQ(CSI_F_Trim(both), "x y");
  EXPECT_EQ(CSI_F_Trim(nullptr), nullptr);
}

TEST(Text, ErrorTexts) {
  // Zero, negative numbers and numbers without a system text share one fixed answer.
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {0, "Unknown Error"},
      {-1, "Unknown Error"},
      {2, "No such file or directory"},
      {28, "No space left on device"},
      // this gave "Unknown error 99999", the run-time's made-up text
      {99999, "Unknown Error"},
      {4096, "Unknown Error"},
  };
  for (const Case& c : cases) EXPECT_STREQ(CSI_F_ErrorText(c.number), c.text) << c.number;
}

TEST(String, GrowAppendFind) {
  CsiString* s = CSI_F_NewString("abc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CSI_F_StringLength(s), 3);
  EXPECT_GE(s->capacity, 4) << "room for the terminator";
  CSI_F_AppendString(s, "defghij");
  // Only three of the six characters are taken, so the length becomes 3 + 7 + 3 = 13.
  CSI_F_AppendChars(s, "klmnop", 3);
  char out[32];
  EXPECT_STREQ(CSI_F_CopyString(out, s), "abcdefghijklm");
  EXPECT_EQ(CSI_F_FindInString(s, "HIJ", 0), 7);
  EXPECT_EQ(CSI_F_FindInString(s, "HIJ", 1), -1);
  EXPECT_EQ(CSI_F_StringChar(s, 12), 'm');
  EXPECT_EQ(CSI_F_StringChar(s, 13), 0);
  // Index 13 is the terminator and still has an address; index 14 is past it and gives null.
  EXPECT_EQ(*CSI_F_StringAt(s, 13), '\0');
  EXPECT_EQ(CSI_F_StringAt(s, 14), nullptr);
  CsiString* t = CSI_F_NewString(nullptr);
  EXPECT_EQ(CSI_F_StringLength(t), 0);
  CSI_F_AssignString(t, s);
  EXPECT_STREQ(CSI_F_CopyString(out, t), "abcdefghijklm");
  CSI_F_SetString(t, "  Mixed  case ");
  CSI_F_CleanString(t, CsiCleanCollapse | CsiCleanUpper);
  EXPECT_STREQ(CSI_F_CopyString(out, t), "MIXED CASE");
  EXPECT_EQ(CSI_F_StringLength(t), 10);
  EXPECT_EQ(CSI_F_FreeString(s), nullptr);
  EXPECT_EQ(CSI_F_FreeString(t), nullptr);
}

TEST(String, GrowthStopsAt65535AndCuts) {
  CsiString* s = CSI_F_NewString("");
  std::string chunk(10000, 'q');
  // Eight chunks ask for 80000 characters. Six fit whole, the seventh is cut to 5534, and the
  // eighth adds nothing: 65534 characters plus the terminator fill the capacity of 65535.
  for (int i = 0; i < 8; ++i) CSI_F_AppendString(s, chunk.c_str());
  EXPECT_EQ(CSI_F_StringLength(s), 65534) << "the 16-bit capacity must not wrap";
  EXPECT_EQ(s->capacity, 65535);
  EXPECT_EQ(CSI_F_StringChar(s, 65533), 'q');
  EXPECT_EQ(*CSI_F_StringAt(s, 65534), '\0');
  CSI_F_FreeString(s);
}

TEST(String, ForeignRecordIsNoString) {
  // The numbers 3 and 4 look like a usable record, but the leading characters are wrong, so the
  // length must read as 0 and appending must return null.
  CsiString fake{{'X', 'Y'}, 3, 4, nullptr};
  EXPECT_EQ(CSI_F_StringLength(&fake), 0);
  EXPECT_EQ(CSI_F_AppendString(&fake, "a"), nullptr);
  EXPECT_EQ(CSI_F_FindInString(&fake, "a", 1), -1);
  EXPECT_EQ(CSI_F_StringLength(nullptr), 0);
  EXPECT_EQ(CSI_F_FreeString(nullptr), nullptr);
}
