// Tests of the reader's entry: refused files, the options it reads, and failures on the way.
#include <unistd.h>

#include <cstring>

#include "platform/win/win.h"
#include "tests/support/leak_check.h"
#include "tests/wp/wp_fixture.h"

using namespace wpw;

namespace {

const char* const refused = "ZENT:E:PFXPARSEERROR, WordPerfect-File: test.wp inconsistent or of wrong type\n";

Bytes plainFile() { return document(cat({text("Hello"), hardReturn()})).bytes(); }

TEST(WpRefusal, EachDamagedOrForeignFileIsRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"wrong product", patched(plainFile(), 8, 2, 1)},
      {"wrong file type", patched(plainFile(), 9, 0x3A, 1)},
      {"encrypted", patched(plainFile(), 12, 0x1234, 2)},
      {"file under 16 bytes", Bytes{0xFF, 'W', 'P', 'C', 0x20, 0, 0, 0, 1, 10}},
      {"empty file", Bytes{}},
      // A damaged index is read past (see the damaged documents); only the document offset is needed.
      {"document offset past the end", patched(plainFile(), 4, 0x10000, 4)},
      {"WordPerfect 6 (major version 2)", patched(plainFile(), 10, 2, 1)},
      {"no WPC magic", patched(plainFile(), 1, 'X', 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    {
      WpRead r;
      EXPECT_EQ(r.read(c.bytes), 4);
      EXPECT_EQ(r.root, nullptr);
      EXPECT_EQ(r.recorder.texts(), refused);
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

TEST(WpRefusal, TwoBlocksAndEmptyEntriesAreRead) {
  // A second block after the first; a block of count 1 has no entries; type 0 entries are empty.
  File f = document(text("Hi"));
  f.packets.push_back({0, Bytes(2, 0)});
  Bytes b = f.bytes();
  uint32_t second = static_cast<uint32_t>(b.size());
  Bytes block(10, 0);
  put(block, 0, 0xFFFB, 2);
  put(block, 2, 1, 2);
  put(block, 4, 10, 2);
  b.insert(b.end(), block.begin(), block.end());
  put(b, 22, second, 4);
  // The document area now ends in the block, which the reader reads as codes and text.
  WpRead r;
  EXPECT_EQ(r.read(b), 0) << r.recorder.texts();
  EXPECT_EQ(r.state()->stats.indexBlocks, 2);
  EXPECT_EQ(r.state()->stats.count[WpStatUnknown], 1);
}

TEST(WpRead, PacketsOfTheIndex) {
  struct Case {
    const char* name;
    std::vector<Packet> packets;
    bool initialCodes;
    bool graphic;
  };
  const Case cases[] = {
      {"graphic of length 2 is recorded", {{8, Bytes(2, 1)}}, false, true},
      {"graphic of length 10 is not", {{8, Bytes(10, 1)}}, false, false},
      {"initial codes", {{3, margins(600, 600)}}, true, false},
      {"the later of two initial-code packets wins", {{3, margins(1, 1)}, {3, margins(600, 600)}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = document(cat({text("Hi"), hardReturn()}));
    f.packets = c.packets;
    WpRead r;
    ASSERT_EQ(r.read(f.bytes()), 0);
    EXPECT_EQ(r.state()->graphicOffset >= 0, c.graphic);
    if (c.initialCodes) {
      // The initial codes set the margins: 600 units are 36000; the section's left margin takes them.
      auto* page = static_cast<CtmPageLayout*>(CTM_F_BlockElement(r.context, r.root->subTree, 0)->object);
      EXPECT_EQ(page->leftMargin, 36000);
    }
  }
}

TEST(WpRead, TrailingNulsAreNotContent) {
  Bytes b = document(text("Hi")).bytes();
  b.insert(b.end(), 64, 0);
  WpRead r;
  ASSERT_EQ(r.read(b), 0);
  // One paragraph of the two letters; the NULs give neither text nor a paragraph.
  CtmNode* paragraphs = r.root->subTree->object ? CTM_F_BlockElement(r.context, r.root->subTree, 0) : nullptr;
  ASSERT_NE(paragraphs, nullptr);
  EXPECT_EQ(r.tree().find("Text \"Hi\""), r.tree().rfind("Text "));
  EXPECT_EQ(CTM_F_BlockLength(r.context, paragraphs->subTree->subTree), 1);
}

TEST(WpRead, StatisticsPrintout) {
  File f = document(text("Hi"));
  f.packets = {{1, Bytes(5, 0)}, {0x105, Bytes(3, 0)}, {0xFFFF, Bytes(1, 0)}};
  WpRead r;
  ASSERT_EQ(r.read(f.bytes()), 0);
  char buffer[4096] = {};
  FILE* out = fmemopen(buffer, sizeof buffer - 1, "w");
  r.state()->statStream = out;
  WPX_F_PrintStatistics(r.state());
  std::fclose(out);
  std::string s = buffer;
  EXPECT_NE(s.find("Summary  : 1 Index blocks ( 0 deleted )"), std::string::npos) << s;
  EXPECT_NE(s.find("Document summary              :       1 \t( with     5 Bytes )\n"), std::string::npos) << s;
  EXPECT_NE(s.find("Style packets                 :       1 \t( with     3 Bytes )\n"), std::string::npos) << s;
  EXPECT_NE(s.find("Deleted packets               :       1 \t( with     1 Bytes )\n"), std::string::npos) << s;
}

// ---- Options ----

TEST(WpOptions, FontMapValues) {
  struct Case {
    const char* name;
    const char* option;
    const char* wpName;  // of the head of the list, or null when the value is refused
    const char* psName;
    int16_t adjust;
    const char* defaultFont;
    const char* messages;
  };
  const Case cases[] = {
      {"with equals sign", "FontMap Courier = Times-Roman 100", "courier", "Times-Roman", 100, "Times-Roman", ""},
      {"without equals sign", "FontMap Courier Times-Roman 100", "courier", "Times-Roman", 100, "Times-Roman", ""},
      {"equals sign without blanks", "FontMap Courier=Times-Roman 100", "courier", "Times-Roman", 100, "Times-Roman", ""},
      {"quoted two-word name", "FontMap \"avant garde\" AvantGarde 78", "avant garde", "AvantGarde", 78, "Courier", ""},
      {"adjust out of range", "FontMap helvetica Helvetica 2000", "helvetica", "Helvetica", 0, "Courier",
       "ZENT:W:INCOMPLFONTDEF, Incomlpete or illegal font assignment: helvetica Helvetica 2000\n"},
      {"only a WordPerfect name", "FontMap courier", nullptr, nullptr, 0, "Courier",
       "ZENT:W:INCOMPLFONTDEF, Incomlpete or illegal font assignment: courier\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WpRead r({c.option});
    ASSERT_EQ(r.read(plainFile()), 0);
    const WpFontMap* head = r.state()->fontMaps;
    if (c.wpName) {
      EXPECT_STREQ(head->wpName, c.wpName);
      EXPECT_STREQ(head->psName, c.psName);
      EXPECT_EQ(head->adjust, c.adjust);
    } else {
      EXPECT_STREQ(head->wpName, "zapf chancery");  // the built-in rows run from the last to the first
    }
    EXPECT_STREQ(r.state()->defaultPsFont, c.defaultFont);
    EXPECT_EQ(r.recorder.texts(), c.messages);
  }
}

TEST(WpOptions, UnknownPostScriptNameFallsBackToCourier) {
  WpRead r({"FontMap helvetica Arial 0", "FontMap palatino NoSuchFont 0"});
  ASSERT_EQ(r.read(plainFile()), 0);
  // Arial stands before the built-in helvetica row, so every Helvetica name of the pool uses it.
  EXPECT_STREQ(r.state()->fonts[1].wpName, "helvetica");
  EXPECT_STREQ(r.state()->fonts[1].psName, "Arial");
  EXPECT_STREQ(r.state()->fonts[29].wpName, "palatino");
  EXPECT_STREQ(r.state()->fonts[29].psName, "Courier");
  EXPECT_NE(r.recorder.texts().find("Unknown PostScript font: \"NoSuchFont\" mapped on Courier"), std::string::npos);
}

TEST(WpOptions, DirtyCharacter) {
  struct Case {
    const char* option;
    int16_t dirty;
    const char* messages;
  };
  const Case cases[] = {
      {nullptr, 240, ""},
      {"DirtyChar 63", '?', ""},
      {"DirtyChar 0", 240, "ZENT:I:ILLEGALDIRTYCHAR, Illegal \"dirty character\" (ASCII 0)\n"},
      {"DirtyChar 256", 240, "ZENT:I:ILLEGALDIRTYCHAR, Illegal \"dirty character\" (ASCII 256)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "none");
    WpRead r(c.option ? std::vector<std::string>{c.option} : std::vector<std::string>{});
    ASSERT_EQ(r.read(plainFile()), 0);
    EXPECT_EQ(r.state()->dirtyChar, c.dirty);
    EXPECT_EQ(r.recorder.texts(), c.messages);
  }
}

TEST(WpOptions, SpacingAndUserFontInfo) {
  {
    WpRead r({"NoApplySpacing", "UserFontInfo"});
    ASSERT_EQ(r.read(document(cat({fontChange(600, 65), text("x")})).bytes()), 0);
    EXPECT_EQ(r.state()->applySpacing, 0);
    EXPECT_EQ(r.state()->userFontInfo, 1);
  }
  {
    WpRead r;
    ASSERT_EQ(r.read(plainFile()), 0);
    EXPECT_EQ(r.state()->applySpacing, 1);
    EXPECT_EQ(r.state()->userFontInfo, 0);
  }
}

TEST(WpOptions, UserFontInfoReportsEachFontChangeOfTheText) {
  uint16_t courier = 0;
  WPX_F_HashFontName("Courier", &courier);
  WpRead r({"UserFontInfo"});
  ASSERT_EQ(r.read(document(cat({fontChange(600, courier), text("x")})).bytes()), 0);
  // Courier has the adjust 268: 12 pt becomes 15.216, which rounds to 15 pt.
  EXPECT_EQ(r.recorder.texts(),
            "ZENT:I:GENUSERFONTINFO, wp-name: \"courier\" ddif-name: \"Courier\"\n"
            "                     wp-size:  600 (wpu) ddif-size:  15.0 (pt) adjust: 268\n");
}

// ---- Failures ----

TEST(WpFailure, EveryAllocationFailureEndsCleanly) {
  Bytes doc = document(cat({text("Hello"), attrOn(12), text("bold"), attrOff(12), embedded(text("remark")),
                            hardReturn(), footnote(text("note")), text("World"), hardReturn(),
                            headerFooter(0, 1, 600, text("Head"))}))
                  .bytes();
  // The allocations of a whole read bound the cases; each memory call yields once.
  unsigned long calls;
  {
    WpRead r;
    WIN_F_ResetYieldCount();
    ASSERT_EQ(r.read(doc), 0);
    calls = WIN_F_YieldCount();
  }
  for (unsigned long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    unsigned long live = CDA_F_LiveBlocks();
    {
      WpRead r;
      CDA_F_FailAllocation(n);
      int16_t result = r.read(doc);
      CDA_F_FailAllocation(0);
      EXPECT_TRUE(result == 0 || result == 4);
      if (result == 4) {
        EXPECT_NE(r.recorder.texts().find("OUTOFMEM"), std::string::npos) << r.recorder.texts();
      }
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// With the framework's recovery point armed, the fatal message unwinds out of the read; the release callback
// then frees what the read held, and the framework frees the tree it had.
TEST(WpFailure, EveryAllocationFailureUnwindsToTheRecoveryPoint) {
  Bytes doc = document(cat({headingMark(1), text("Hello"), attrOn(12), text("bold"), attrOff(12),
                            embedded(text("remark")), hardReturn(), footnote(text("note")), text("World"), hardReturn(),
                            headerFooter(0, 1, 600, text("Head"))}))
                  .bytes();
  unsigned long calls;
  {
    WpRead r;
    WIN_F_ResetYieldCount();
    ASSERT_EQ(r.read(doc), 0);
    calls = WIN_F_YieldCount();
  }
  int unwound = 0;
  for (unsigned long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    unsigned long live = CDA_F_LiveBlocks();
    {
      WpRead r;
      int point = 0;
      r.context->recoveryPoint = &point;
      CDA_F_FailAllocation(n);
      // The tree manager's residue below is counted, so the leak checker need not report it again.
      TEST_LEAK_CHECK_OFF();
      try {
        r.read(doc);
      } catch (const CmsRecovery& recovery) {
        EXPECT_EQ(recovery.value, 4);
        ++unwound;
      }
      TEST_LEAK_CHECK_ON();
      CDA_F_FailAllocation(0);
      r.context->recoveryPoint = nullptr;
    }
    // Everything the reader held is released. A tree-manager constructor whose later allocation fails keeps
    // what it made first (a node; for a tab layout also its object and name), never more than three blocks.
    EXPECT_LE(CDA_F_LiveBlocks() - live, 3u);
  }
  EXPECT_GT(unwound, 0);
}

TEST(WpFailure, FileSizeUnknown) {
  WpRead r;
  // A pipe has no size to ask for.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* p = fdopen(fds[0], "rb");
  EXPECT_EQ(WPP_F_ReadDocument(p, "pipe.wp", &r.root, r.context), 4);
  EXPECT_EQ(r.recorder.texts(), "ZENT:E:WPFNOTSTAT, Cannot stat size of document: pipe.wp\n");
  std::fclose(p);
  close(fds[1]);
}

TEST(WpFailure, DisposeAcceptsNothing) {
  EXPECT_EQ(WPP_F_Dispose(nullptr), 0);
  TestContext context;
  EXPECT_EQ(WPP_F_Dispose(context), 0);
}

}  // namespace
