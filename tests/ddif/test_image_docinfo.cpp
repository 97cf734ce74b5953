// Tests of pictures recorded as external references, and of the document information in the header.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddu.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "tests/support/fe_driver.h"
#include "tests/support/message_recorder.h"

namespace {

// Builds small document trees, mostly runs them through the front end with FE_F_Run, and checks
// the text dump of the resulting stream. Picture tests follow a file name from the image node,
// through the ImagePath option and sometimes a recorded conversion, to the external reference in
// the dump. Document information tests replace the wall clock, so that time stamps are
// predictable, and put the old one back. The build lambdas capture nothing, so values that vary by
// test or row reach them through static variables set just before the run.
CtmNode* picture(CnvContext* c, const char* file, const char* format) {
  return CTM_F_CreateParagraph(c, CTM_F_CreateImageCopy(c, file, format, 72000, 144000, 0));
}

// Gives the first external reference name in the dump. An empty result means that no reference was
// written, or that its name is empty.
std::string refName(const FeRun& run) {
  size_t at = run.dump.find("DdifItemExternalRefName = \"");
  if (at == std::string::npos) return "";
  // 27 is the length of the search text including its opening quote, so the name starts here and
  // runs to the next quote.
  at += 27;
  return run.dump.substr(at, run.dump.find('"', at) - at);
}

TEST(Pictures, ATiffBecomesADdifBitmapThroughOneConversion) {
  MessageRecorder boxes;
  std::string dir = TEST_F_TempDir();
  std::string tif = dir + "/a.tif";
  if (FILE* f = std::fopen(tif.c_str(), "wb")) {
    std::fputs("II*", f);
    std::fclose(f);
  }
  // The call log outlives a run; without this reset, the count of 1 and the index 0 below could
  // refer to calls of an earlier test.
  CDA_F_ResetConvertCalls();
  static std::string source;
  source = tif;
  FeRun run = FE_F_Run([](CnvContext* c) { return picture(c, source.c_str(), "TIFF"); },
                       FeOptions{{"ImagePath " + dir + "/"}});
  ASSERT_EQ(run.startStatus, ConvNormal);
  ASSERT_EQ(CDA_F_ConvertCalls().size(), 1u);
  std::string items;
  // Joins the items in the order they were passed, as code=value; pairs, so one comparison covers
  // codes, values, order and surplus items.
  for (const auto& [code, value] : CDA_F_ConvertCalls()[0].items) items += std::to_string(code) + "=" + value + ";";
  EXPECT_EQ(items, "2=TIFF;10=DDIF;4=" + tif + ";12=" + dir + "/a.img;") << items;
  EXPECT_EQ(refName(run), dir + "/a.img");
  EXPECT_NE(run.dump.find("DdifItemExternalRefFormats[0] = \"DDIF\""), std::string::npos);
  // The run must give back the blocks it took: a tree or string left allocated would make the
  // second count higher.
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
  std::remove(tif.c_str());
  std::remove((dir + "/a.img").c_str());
  // rmdir removes only an empty directory, so both files have to go first.
  rmdir(dir.c_str());
}

// A picture name with ".." from the document cannot place the converted file outside ImagePath.
TEST(Pictures, ConvertedFilesStayInsideTheImagePath) {
  MessageRecorder boxes;
  std::string dir = TEST_F_TempDir();
  std::string out = dir + "/out";
  // The directory must exist before the run, since the source path below passes through it and
  // back out with "..".
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  std::string tif = dir + "/b.tif";
  if (FILE* f = std::fopen(tif.c_str(), "wb")) {
    std::fputs("II*", f);
    std::fclose(f);
  }
  CDA_F_ResetConvertCalls();
  static std::string source;
  // This names the b.tif just written, one level above out, yet the path begins with the ImagePath
  // text. A check of the prefix alone would therefore take it for a file inside.
  source = out + "/../b.tif";
  FeRun run = FE_F_Run([](CnvContext* c) { return picture(c, source.c_str(), "TIFF"); },
                       FeOptions{{"ImagePath " + out + "/"}});
  ASSERT_EQ(run.startStatus, ConvNormal);
  ASSERT_EQ(CDA_F_ConvertCalls().size(), 1u);
  std::string target;
  // If no item has code 12, target stays empty and the comparison below fails.
  for (const auto& [code, value] : CDA_F_ConvertCalls()[0].items)
    if (code == 12) target = value;
  EXPECT_EQ(target, out + "/b.img") << "the target was placed beside the source, outside ImagePath";
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
  std::remove(tif.c_str());
  std::remove((out + "/b.img").c_str());
  rmdir(out.c_str());
  rmdir(dir.c_str());
}

// A name a document gives is looked up by its last part in the ImagePath directory, a name of this system.
TEST(Pictures, ImagePathTakesTheLastPartOfEveryName) {
  struct Row {
    const char* name;
    const char* file;
    const char* expected;
  };
  const Row rows[] = {
      {"plain name", "b.cgm", "/img/b.ucv"},
      // this gave x:\b.ucv: a name with a drive was referred to where the document said
      {"with a drive", "x:\\b.cgm", "/img/b.ucv"},
      {"with parents", "../../b.cgm", "/img/b.ucv"},
  };
  for (const Row& row : rows) {
    MessageRecorder boxes;
    static const char* file;
    file = row.file;
    FeRun run = FE_F_Run([](CnvContext* c) { return picture(c, file, "CGM"); }, FeOptions{{"ImagePath d:\\img\\"}});
    ASSERT_EQ(run.startStatus, ConvNormal) << row.name;
    EXPECT_EQ(refName(run), row.expected) << row.name;
  }
}

// A metafile is referred to as its own file: no service makes the ".ucv" file the other unconverted
// formats are referred to by, and a reference to it lost the picture.
TEST(Pictures, AMetafileIsReferredToAsItsOwnFile) {
  struct Row {
    const char* format;
    const char* file;
    const char* expected;
  };
  // The two rows share a base name and differ in format: the CGM row shows that the change to .ucv
  // still applies where the metafile exception does not.
  const Row rows[] = {{"WMF", "doc000.wmf", "/img/doc000.wmf"}, {"CGM", "doc000.cgm", "/img/doc000.ucv"}};
  for (const Row& row : rows) {
    MessageRecorder boxes;
    static const Row* current;
    current = &row;
    FeRun run = FE_F_Run([](CnvContext* c) { return picture(c, current->file, current->format); },
                         FeOptions{{"ImagePath d:\\img\\"}});
    ASSERT_EQ(run.startStatus, ConvNormal) << row.format;
    EXPECT_EQ(refName(run), row.expected) << row.format;
  }
}

TEST(Pictures, TheFormatTableGivesTheLabel) {
  struct Row {
    const char* format;
    const char* label;
  };
  // format     label
  const Row rows[] = {
      {"other", "L:1 R:0 K:0 T:0"},   {"CGM", "L:1 R:0 K:0 T:0"},     {"DDIF-BM", "L:2 R:0 K:0 T:0"},
      {"EPS", "L:0 R:1 K:0 T:1"},     {"EPSI", "L:0 R:1 K:0 T:1"},    {"MacPaint", "L:1 R:0 K:0 T:0"},
      {"PICT", "L:1 R:0 K:0 T:0"},    {"PCL", "L:1 R:0 K:0 T:0"},     {"PCX", "L:1 R:0 K:0 T:0"},
      {"TIFF", "L:2 R:0 K:0 T:0"},    {"WMF", "L:3 R:0 K:0 T:0"},     {"WBM", "L:1 R:0 K:0 T:0"},
  };
  static_assert(sizeof rows / sizeof rows[0] == 12);
  // This test calls DDB_F_Graphic directly, without the driver, so it has to make and release the
  // context and the front end state itself.
  CnvContext* context = CBO_F_NewContext();
  CTM_F_Init(context);
  FrontEndState state{};
  state.context = context;
  state.unitDivisor = 10;
  for (const Row& row : rows) {
    CtmNode* image = CTM_F_CreateImageCopy(context, "p.x", row.format, 1000, 1000, 0);
    DDB_F_Graphic(image, &state);
    // The label is what DDB_F_Graphic leaves on the node, so it must be read before the tree is
    // disposed of.
    EXPECT_STREQ(CTM_F_Label(context, image), row.label) << row.format;
    CTM_F_DisposeTree(context, image);
  }
  // Same format as the CGM row but with the height missing: only K changes, from 0 to 1.
  CtmNode* unsized = CTM_F_CreateImageCopy(context, "p.x", "CGM", CtmMissing32, 1000, 0);
  DDB_F_Graphic(unsized, &state);
  EXPECT_STREQ(CTM_F_Label(context, unsized), "L:1 R:0 K:1 T:0");
  CTM_F_DisposeTree(context, unsized);
  // The tree module is closed while its context still exists; the context is freed last.
  CTM_F_Exit(context);
  CBO_F_FreeContext(context);
}

TEST(Pictures, AnInlinePictureWithoutAFileIsSkippedWithAMessage) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) {
    const char* end = nullptr;
    return CTM_F_CreateParagraph(c, CTM_F_CreateImage(c, nullptr, CTM_F_HexToData(c, "0102", &end), "WMF", 1000, 1000, 0));
  });
  // Skipping the picture is no failure: the conversion still ends normally, and only the message
  // tells of the loss.
  ASSERT_EQ(run.startStatus, ConvNormal);
  EXPECT_EQ(refName(run), "");
  EXPECT_NE(boxes.texts().find("Picture without a file name skipped"), std::string::npos) << boxes.texts();
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

time_t fixed1999() { return 946684799; }  // 1999-12-31 23:59:59 UTC
time_t fixed2000() { return 946684800; }  // 2000-01-01 00:00:00 UTC

// The two clocks are one second apart across the turn of the year, so every field of the
// year-to-second stamp changes, including the century digits.
TEST(DocumentInformation, TimeStampsOfTheCenturies) {
  struct Row {
    WinWallClock clock;
    const char* expected;
  };
  const Row rows[] = {{fixed1999, "19991231235959"}, {fixed2000, "20000101000000"}};
  for (const Row& row : rows) {
    WinWallClock old = WIN_F_SetWallClock(row.clock);
    // With a time of 0 the stamp comes from the wall clock, which is why the expected text follows
    // the row's clock.
    char* stamp = DDU_F_TimeStamp(nullptr, 0);
    ASSERT_NE(stamp, nullptr);
    EXPECT_STREQ(stamp, row.expected);
    // The stamp belongs to the caller, who frees it with the same null context it was made with.
    CBO_F_Free(nullptr, stamp, "test", __LINE__);
    WIN_F_SetWallClock(old);
  }
}

TEST(DocumentInformation, TheDescriptorsTextsGoToTheHeaderInOrder) {
  MessageRecorder boxes;
  // The clock is set one second later than the descriptor's own time, so a header date of 1999
  // proves that the descriptor's time was used and not the clock's.
  WinWallClock old = WIN_F_SetWallClock(fixed2000);
  FeRun run = FE_F_Run([](CnvContext* c) {
    return CTM_F_CreateSubtreeDescriptorCopy(c, CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, "x")), "WPP",
                                             946684799, 0, "WordPerfect", "The Title", "The Subject", "Ann Author",
                                             "Otto Operator", "5.1", "keys");
  });
  // Restored before the first ASSERT, so a failed run cannot leave the fixed clock to later tests.
  WIN_F_SetWallClock(old);
  ASSERT_EQ(run.startStatus, ConvNormal);
  size_t header = run.dump.find("DdifAggHeader");
  // Cuts the dump down to the header, up to the next aggregate, so that a match cannot come from
  // the document's content.
  std::string h = run.dump.substr(header, run.dump.find("GETAGGR 3:") - header);
  EXPECT_NE(h.find("DdifItemHeaderDate = \"19991231235959\""), std::string::npos) << h;
  size_t a = h.find("DdifItemHeaderInfo3[0] = \"WPP\"");
  size_t b = h.find("DdifItemHeaderInfo3[1] = \"WordPerfect\"");
  // The descriptor takes the author before the operator, but the header lists the operator at
  // index 2 and the author at index 3.
  size_t o = h.find("DdifItemHeaderInfo3[2] = \"Otto Operator\"");
  size_t d = h.find("DdifItemHeaderInfo3[3] = \"Ann Author\"");
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && o != std::string::npos && d != std::string::npos) << h;
  EXPECT_NE(h.find("DdifItemHeaderInfo2[0] = \"The Title\""), std::string::npos);
  EXPECT_NE(h.find("DdifItemHeaderInfo4[0] = \"The Subject\""), std::string::npos);
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

// The author keeps the fourth place, where the back end reads it: an empty operator before it holds its
// own. Without the operator the author stood third, and the back end took the reader's name for it.
TEST(DocumentInformation, TheAuthorKeepsItsPlace) {
  struct Row {
    const char* name;
    const char* author;
    const char* operatorName;
    const char* list;  // the elements of the header's item 0x0303, each as the dump shows it
  };
  static const Row rows[] = {
      {"author alone", "Ann Author", "",
       "Info3[0] = \"WPP\" add-info 1|Info3[1] = \"WordPerfect\" add-info 1|Info3[2] = \"\" add-info 1|"
       "Info3[3] = \"Ann Author\" add-info 1|"},
      {"operator alone", "", "Otto Operator",
       "Info3[0] = \"WPP\" add-info 1|Info3[1] = \"WordPerfect\" add-info 1|Info3[2] = \"Otto Operator\" add-info 1|"},
      {"neither", "", "", "Info3[0] = \"WPP\" add-info 1|Info3[1] = \"WordPerfect\" add-info 1|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    static const Row* current;
    current = &row;
    FeRun run = FE_F_Run([](CnvContext* c) {
      return CTM_F_CreateSubtreeDescriptorCopy(c, CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, "x")), "WPP", 0,
                                               0, "WordPerfect", "", "", current->author, current->operatorName, "",
                                               "");
    });
    ASSERT_EQ(run.startStatus, ConvNormal);
    std::string list;
    const std::string item = "DdifItemHeader", mark = item + "Info3[";
    // Collects each element without its common prefix, up to the line end: DdifItemHeaderInfo3[0]
    // = "WPP" add-info 1 becomes Info3[0] = "WPP" add-info 1, closed by a bar.
    for (size_t at = run.dump.find(mark); at != std::string::npos; at = run.dump.find(mark, at + 1))
      list += run.dump.substr(at + item.size(), run.dump.find('\n', at) - at - item.size()) + "|";
    // Comparing the whole list also catches surplus elements: an empty operator is written only
    // when an author follows, so the row with neither ends after two.
    EXPECT_EQ(list, row.list);
    EXPECT_EQ(run.blocksAfter, run.blocksBefore);
  }
}

}  // namespace
