// Tests of image conversion against the recording CDACONVERT: item lists, copies, option files, errors, naming.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "allg/vei.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

namespace {

using Items = std::vector<std::pair<uint16_t, std::string>>;

// The message sink is a plain function without a context argument, so the texts have to be kept at
// file level. Each test starts with the list emptied by the fixture.
std::vector<std::string> boxes;
void recordBox(const char*, const char* text, unsigned) { boxes.emplace_back(text); }

// Each text ends in a newline, so one comparison checks the number, order and wording of the
// boxes; an empty result means that none appeared.
std::string allBoxes() {
  std::string all;
  for (const std::string& b : boxes) all += b + "\n";
  return all;
}

// A conversion context with messages, options and the image state, and a directory to work in, which is
// also the current one: the files made for the converter's targets stay there.
struct ImageFixture : ::testing::Test {
  void SetUp() override {
    // Read before anything is allocated; the last step of TearDown compares with it, which makes
    // every test of the fixture a leak test as well.
    live = CDA_F_LiveBlocks();
    boxes.clear();
    previousSink = WIN_F_SetMessageSink(recordBox);
    // The context comes first, then messages, options and image state. TearDown undoes them in the
    // opposite order.
    context = CBO_F_NewContext();
    CMS_F_Init(context, nullptr, "TALVEN", "2.9-6");
    CBO_F_InitOptions(context);
    CEI_F_Init(context);
    CDA_F_ResetConvertCalls();
    // The status is global to the recording converter, so it is set for each test and does not
    // depend on what ran before.
    CDA_F_SetConvertStatus(ConvNormal);
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/ceiXXXXXX";
    // mkdtemp writes the final name over the X characters, hence the writable data of the string.
    // The slash is added only afterwards, because the X characters must be the last ones.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern + "/";
    previousDirectory = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    // Owned names are blocks of the context and must be freed while it still exists. This also
    // covers a test that an ASSERT left early.
    release(source);
    release(target);
    CEI_F_Exit(context);
    CBO_F_FreeOptions(context, 0);
    CMS_F_Exit(context, 1);
    CBO_F_FreeContext(context);
    WIN_F_SetMessageSink(previousSink);
    CDA_F_SetConvertStatus(ConvParseFailed);
    // The working directory is left before it is removed.
    std::filesystem::current_path(previousDirectory);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
  // Frees just the names the flags mark as owned; those set by the tests are literals or belong to
  // a string. Resetting the image clears the flags too, so a second release does nothing. Picture
  // data is not freed here: a test that lets an image own data has to deal with it itself.
  void release(CeiImage& image) {
    if (image.flags & CeiOwnsFileName) CBO_F_Free(context, image.fileName, __FILE__, __LINE__);
    if (image.flags & CeiOwnsFormatName) CBO_F_Free(context, image.formatName, __FILE__, __LINE__);
    image = CeiImage{};
  }
  std::string makeFile(const std::string& name, const std::string& content) {
    std::string path = dir + name;
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    // fputs stops at the first null byte, so the content must be plain text.
    std::fputs(content.c_str(), f);
    std::fclose(f);
    return path;
  }
  void setOption(const std::string& text) { CBO_F_SetOption(context, text.c_str(), static_cast<uint32_t>(text.size())); }
  // The const_cast only satisfies the field type. No ownership flag is set, so the release leaves
  // these names alone; the caller must keep the characters alive as long as the image uses them.
  static CeiImage image(const char* file, const char* format) {
    CeiImage i{};
    i.fileName = const_cast<char*>(file);
    i.formatName = const_cast<char*>(format);
    return i;
  }
  const Items& lastCall() {
    // Static, because a reference to it is returned when no call was recorded. A test that expects
    // items then fails in its comparison instead of reading from an empty list.
    static const Items none;
    return CDA_F_ConvertCalls().empty() ? none : CDA_F_ConvertCalls().back().items;
  }

  unsigned long live = 0;
  WinMessageSink previousSink = nullptr;
  CnvContext* context = nullptr;
  std::string dir;
  std::filesystem::path previousDirectory;
  // Members rather than locals, so that TearDown can release the names a conversion allocated for
  // them.
  CeiImage source{}, target{};
};

TEST(CeiFormats, IndexAndCapabilities) {
  EXPECT_EQ(CEI_F_FormatIndex(nullptr, "CGM"), 0);
  EXPECT_EQ(CEI_F_FormatIndex(nullptr, "WBM"), 11);
  EXPECT_EQ(CEI_F_FormatIndex(nullptr, "DDIF-BM"), 2);
  // Unknown names answer "not possible" rather than an index past the table.
  for (const char* unknown : {"tiff", "BMP", "", "DDIF-B"}) {
    SCOPED_TRACE(unknown);
    int16_t index = CEI_F_FormatIndex(nullptr, unknown);
    EXPECT_EQ(index, CeiNoFormat);
    EXPECT_EQ(VEI_F_ConversionBit(index, 3), 0);
    EXPECT_EQ(VEI_F_ConversionBit(3, index), 0);
    EXPECT_EQ(CEI_F_FormatName(index), nullptr);
  }
  // The table has the rows 0 to 11, so 12 is the first index past it and must read as "not
  // possible".
  EXPECT_EQ(VEI_F_ConversionBit(12, 0), 0);
  // One row per source format, with bit t set when target t can be reached. Row 3 is 0x8, so only
  // t = 3 gives 1; row 9 is 0x23C, which has the bits 2, 3, 4, 5 and 9.
  const uint32_t masks[CeiFormatCount] = {0x5B, 0x5A, 0x27C, 0x8, 0x10, 0x23C, 0x5E, 0x80, 0x104, 0x23C, 0x400, 0x800};
  for (int16_t s = 0; s < CeiFormatCount; ++s)
    for (int16_t t = 0; t < CeiFormatCount; ++t) EXPECT_EQ(VEI_F_CanConvert(nullptr, s, t), (masks[s] >> t) & 1);
  // A format can have an index and still no name for the converter; callers must expect null here.
  EXPECT_EQ(CEI_F_ConverterName(7), nullptr);
  EXPECT_STREQ(CEI_F_ConverterName(10), "METAFILE");
}

// Formats have one name in this program and another for the converter: EPS is passed as PS, and
// DDIF-BM as DDIF. Each row pairs the two.
struct ItemCase {
  const char* what;
  const char* sourceFormat;
  const char* targetFormat;
  const char* fromName;
  const char* toName;
};

// what                        source      target      codes 2 and 10
const ItemCase itemCases[] = {
    {"DDIF to EPS", "DDIF", "EPS", "DDIF", "PS"},
    {"TIFF to MacPaint", "TIFF", "MacPaint", "TIFF", "MACPAINT"},
    {"CGM to PICT", "CGM", "PICT", "CGM", "PICT"},
    {"bitmap to TIFF", "DDIF-BM", "TIFF", "DDIF", "TIFF"},
};

TEST_F(ImageFixture, ItemListOfAConversion) {
  for (const ItemCase& c : itemCases) {
    SCOPED_TRACE(c.what);
    source = image("in.pic", c.sourceFormat);
    // The round before may have left a name allocated by the conversion, which would be lost when
    // the image is overwritten.
    release(target);
    target = image("out.pic", "none");
    ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, c.targetFormat, nullptr), 0);
    // The order counts as well as the content: both format names first, then the source file and
    // the target file.
    Items expected = {{2, c.fromName}, {10, c.toName}, {4, "in.pic"}, {12, "out.pic"}};
    EXPECT_EQ(lastCall(), expected);
    EXPECT_STREQ(target.formatName, c.targetFormat);
    // The format name in the target is borrowed, so whoever releases the image must not free it.
    EXPECT_EQ(target.flags & CeiOwnsFormatName, 0);
    // The converter was given a file made for it.
    EXPECT_EQ(target.flags & CeiFileCreated, CeiFileCreated);
    // Removing the file proves that it was made and frees the name. If it stayed, the next round
    // would be given out1.pic and the expected items would not match.
    EXPECT_EQ(std::remove("out.pic"), 0);
  }
  EXPECT_EQ(CDA_F_ConvertCalls().size(), 4u);
}

TEST_F(ImageFixture, FirstPossibleTargetOfTheList) {
  source = image("in.wmf", "WMF");
  target = image("out.x", "none");
  // Nothing reachable from WMF but WMF: nothing is tried.
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", "TIFF", nullptr), 1);
  EXPECT_TRUE(CDA_F_ConvertCalls().empty());
  EXPECT_STREQ(target.formatName, "none");
  source = image("in.ddif", "DDIF");
  // TIFF cannot be reached from DDIF and is passed over without a call, so the single recorded
  // call is the one for EPS.
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "TIFF", "EPS", nullptr), 0);
  EXPECT_EQ(CDA_F_ConvertCalls().size(), 1u);
  EXPECT_STREQ(target.formatName, "EPS");
}

// The result 1 says that no conversion was possible and none was tried. It differs from 2, which
// stands for an attempt that failed, and the absence of converter calls confirms it.
TEST_F(ImageFixture, FormatsWithoutAConversionPath) {
  struct {
    const char* what;
    const char* format;
    const char* targetFormat;
  } cases[] = {
      {"PCX has no converter name", "PCX", "DDIF-BM"},
      {"unknown source format", "BMP", "EPS"},
      {"unknown target format", "TIFF", "JPEG"},
      {"PCL only copies", "PCL", "EPS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    source = image("in.x", c.format);
    target = image("out.x", "none");
    EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, c.targetFormat, nullptr), 1);
  }
  EXPECT_TRUE(CDA_F_ConvertCalls().empty());
}

TEST_F(ImageFixture, EqualFormatsCopyWithoutOwning) {
  int pictureData = 7;
  source = image("in.tif", "TIFF");
  source.data = &pictureData;
  source.flags = CeiOwnsData;
  source.height = 1000;
  target = image(nullptr, nullptr);
  const char* name = "old.tif";
  // The target starts with a name of its own. The copy replaces that pointer, so it has to free
  // the old block; nothing here does, and the block count in TearDown would show a loss. "old.tif"
  // and its null fill the 8 bytes.
  target.fileName = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacCEI), 8));
  std::strcpy(target.fileName, name);
  target.flags = CeiOwnsFileName;
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "TIFF", nullptr), 0);
  EXPECT_TRUE(CDA_F_ConvertCalls().empty());
  // The pointers themselves are equal: a copy shares the source's name and data, so the source
  // must outlive the target.
  EXPECT_EQ(target.fileName, source.fileName);
  EXPECT_EQ(target.data, source.data);
  EXPECT_EQ(target.height, 1000);
  // The copy owned the source's data as well, which was then freed twice.
  EXPECT_EQ(target.flags, 0);
  EXPECT_STREQ(target.formatName, "TIFF");
  // The flag was set to see whether it is copied. The data is a local variable, so the claim to
  // own it is taken back.
  source.flags = 0;
}

// A picture held in memory as the tree holds one: a counted text that owns its characters.
static void* heldPicture(CnvContext* context) {
  // Two blocks are made, the record and its characters, and both have to be released. The length
  // is 3 while 4 bytes are copied, since the terminating null is not counted.
  auto* picture = static_cast<CtmText*>(CBO_F_Malloc(context, CBO_POS(FacCEI), sizeof(CtmText)));
  char* bytes = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacCEI), 4));
  std::memcpy(bytes, "PIC", 4);
  *picture = CtmText{3, bytes, CtmTextOwned};
  return picture;
}

// The rows give format indexes, so the step below the lookup of names is tested directly. Result
// and calls together tell the outcomes apart: 0 and 0 is a copy, 0 and 1 a conversion, 1 and 0 a
// refusal.
struct DirectCase {
  const char* what;
  int16_t sourceIndex;
  int16_t targetIndex;
  uint16_t sourceFlags;
  uint16_t targetFlags;  // CeiOwnsData: the target holds a picture of its own (released by the copy)
  int16_t result;
  size_t calls;
};

// Equal formats are copied before the test of pictures held in memory.
// what                                     source  target  source flags  target flags  result  calls
const DirectCase directCases[] = {
    // this gave 1, not a copy: the held picture was tested first
    {"equal formats, target holds a picture", 9, 9, 0, CeiOwnsData, 0, 0},
    {"equal formats, source holds a picture", 9, 9, CeiOwnsData, 0, 0, 0},
    // this gave 1: the capability table was read before the formats were compared
    {"equal formats outside the table", CeiNoFormat, CeiNoFormat, 0, 0, 0, 0},
    {"other formats, target holds a picture", 9, 3, 0, CeiOwnsData, 1, 0},
    {"other formats, source holds a picture", 9, 3, CeiOwnsData, 0, 1, 0},
    {"other formats, not reachable", 10, 3, 0, 0, 1, 0},
    {"other formats, converted", 9, 3, 0, 0, 0, 1},
};

TEST_F(ImageFixture, ConvertComparesFormatsFirst) {
  int sourceData = 7;
  for (const DirectCase& c : directCases) {
    SCOPED_TRACE(c.what);
    // The calls are counted per row, so those of the row before must go.
    CDA_F_ResetConvertCalls();
    source = image("in.tif", "TIFF");
    source.data = &sourceData;
    source.flags = c.sourceFlags;
    target = image("out.x", "none");
    // The picture consists of real blocks because the copy is expected to free it when it
    // overwrites the target; a local variable could not stand in here.
    if (c.targetFlags & CeiOwnsData) target.data = heldPicture(context);
    target.flags = c.targetFlags;
    // From 9 to 3 the mask 0x23C has bit 3 set, so the converter is called unless one side holds a
    // picture. From 10 to 3 the mask 0x400 lacks that bit and the result is 1.
    EXPECT_EQ(VEI_F_Convert(context, &source, &target, c.sourceIndex, c.targetIndex, nullptr, nullptr, 0), c.result);
    EXPECT_EQ(CDA_F_ConvertCalls().size(), c.calls);
    if (c.result == 0 && c.calls == 0) {
      EXPECT_EQ(target.data, source.data);
      EXPECT_EQ(target.flags, 0);  // the copy owns nothing of the source's
    }
    // A picture the target still holds is its own to release (the fixture counts the blocks).
    if (target.flags & CeiOwnsData) {
      // Reached when the conversion was refused and the picture is still the target's. The
      // characters go first, because the pointer to them is in the record.
      auto* picture = static_cast<CtmText*>(target.data);
      CBO_F_Free(context, const_cast<char*>(picture->text), __FILE__, __LINE__);
      CBO_F_Free(context, picture, __FILE__, __LINE__);
    }
    source.flags = 0;
    // The data has been dealt with, so only its flag is cleared; a flag for an allocated file name
    // must survive for the release that follows. The cast brings the inverted value back to 16
    // bits.
    target.flags &= static_cast<uint16_t>(~CeiOwnsData);
    release(target);
  }
}

// The value is given as a user would write it and the path as it is kept, in the form of this
// system and ending in a slash.
struct ImagePathCase {
  const char* what;
  const char* value;
  const char* path;
};

// The option's value is the user's name of a directory.
// what                          value             path
const ImagePathCase imagePathCases[] = {
    // this gave "2020/": "pics:" was taken for a VMS device
    {"colon in a Unix name", "pics:2020", "pics:2020/"},
    // this gave "a/": ";b" was taken for a VMS version
    {"semicolon in a Unix name", "a;b", "a;b/"},
    {"Unix directory", "/data/pics/", "/data/pics/"},
    {"DOS drive and backslashes", "c:\\pics\\", "/pics/"},
    {"VMS device and directory", "dka0:[pics]", "/pics/"},
};

TEST_F(ImageFixture, ImagePathIsANameOfThisSystem) {
  for (const ImagePathCase& c : imagePathCases) {
    SCOPED_TRACE(c.what);
    // The options are read by the first conversion of an image state, so each row needs a new
    // state and a new option table. The state goes before the options and is set up after them, as
    // in the fixture.
    CEI_F_Exit(context);
    CBO_F_FreeOptions(context, 0);
    CBO_F_InitOptions(context);
    CEI_F_Init(context);
    setOption(std::string("ImagePath ") + c.value);
    source = image("in.ddif", "DDIF");
    target = image("/abs/out.eps", "none");
    // Most of these directories are not there, so the conversion fails: what counts is the path read.
    CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr);
    // The path is compared as text next, so a null must end the test here.
    ASSERT_NE(context->ceiState->imagePath, nullptr);
    EXPECT_STREQ(context->ceiState->imagePath, c.path);
    release(source);
    release(target);
  }
}

TEST_F(ImageFixture, PictureHeldInMemoryIsNotConverted) {
  int pictureData = 7;
  source = image("in.tif", "TIFF");
  source.data = &pictureData;
  source.flags = CeiOwnsData;
  target = image("out.eps", "none");
  // The converter works from files, so a picture that exists only in memory cannot be passed to
  // it. Its presence gives 1 even though TIFF to EPS is otherwise possible.
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr), 1);
  EXPECT_TRUE(CDA_F_ConvertCalls().empty());
  source.flags = 0;
}

TEST_F(ImageFixture, OptionFileFoundWithItsType) {
  std::string conv = dir + "conv";
  // The file on disk has the type, while the name given below has none. The search adds the type,
  // but the converter receives the name as given.
  makeFile("conv.cda$options", "scale 2\n");
  source = image("in.ddif", "DDIF");
  target = image("out.eps", "none");
  ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, conv.c_str(), nullptr, 0, "EPS", nullptr), 0);
  Items expected = {{2, "DDIF"}, {10, "PS"}, {4, "in.ddif"}, {12, "out.eps"}, {18, conv}};
  EXPECT_EQ(lastCall(), expected);
  EXPECT_EQ(allBoxes(), "");
}

TEST_F(ImageFixture, OptionFileOfTheOptionWinsOverTheDefault) {
  std::string given = makeFile("given.opt", "x\n");
  std::string fallback = makeFile("fallback.opt", "y\n");
  setOption("ExternConverterOption " + given);
  source = image("in.ddif", "DDIF");
  target = image("out.eps", "none");
  ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, fallback.c_str(), nullptr, 0, "EPS", nullptr), 0);
  // Only one option file is passed on: four items for formats and files, then a single entry with
  // code 18. The file named by the option takes the place of the one given in the call, though
  // both can be read.
  ASSERT_EQ(lastCall().size(), 5u);
  EXPECT_EQ(lastCall()[4], (std::pair<uint16_t, std::string>{18, given}));
}

// An empty file is treated like a missing one. Either way the user gets a warning, the item with
// code 18 is left out and the conversion goes on, so the result is still 0.
TEST_F(ImageFixture, OptionFileNotAccessible) {
  std::string empty = makeFile("empty.opt", "");
  std::string missing = dir + "missing";
  for (const std::string* name : {&empty, &missing}) {
    SCOPED_TRACE(*name);
    boxes.clear();
    source = image("in.ddif", "DDIF");
    release(target);
    target = image("out.eps", "none");
    ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, name->c_str(), nullptr, 0, "EPS", nullptr), 0);
    EXPECT_EQ(lastCall().size(), 4u);
    EXPECT_EQ(allBoxes(), "ZENT:W:OPTFILNOTACC, option file \"" + *name + "\" for \"DDIF\"->\"PS\" conversion not accessible\n");
  }
}

// The buffer decides where the error text goes. With room in it the text is put there and no box
// appears; without a buffer, or with size 0, the text goes to a box.
struct FailureCase {
  const char* what;
  CdaStatus status;
  bool withBuffer;
  uint16_t bufferSize;
  const char* boxes;
  const char* buffer;
};

// what                           status             buffer  size  boxes                                                                buffer
const FailureCase failureCases[] = {
    {"reported", ConvFileError, false, 0,
     "ZENT:E:GRAPHCNVERR, error from external \"DDIF\" to \"PS\" conversion\n\\system error\\\n", ""},
    {"silent after a parse failure", ConvParseFailed, false, 0, "", ""},
    {"silent after the toolkit's own report", 0x01B48A42, false, 0, "", ""},
    {"into the error buffer", ConvFileError, true, 64, "", "system error"},
    {"cut to the error buffer", ConvFileError, true, 7, "", "system"},
    // An empty error buffer turned the failure into a success.
    {"empty error buffer", ConvFileError, true, 0,
     "ZENT:E:GRAPHCNVERR, error from external \"DDIF\" to \"PS\" conversion\n\\system error\\\n", ""},
};

TEST_F(ImageFixture, FailedConversions) {
  for (const FailureCase& c : failureCases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    // The recording converter answers with this status without converting anything, so each kind
    // of failure can be produced at will.
    CDA_F_SetConvertStatus(c.status);
    source = image("in.ddif", "DDIF");
    target = image("out.eps", "none");
    // Starts as an empty text, so the rows that expect nothing in the buffer compare against a
    // defined value.
    char buffer[64] = "";
    // The result is 2 in every row, silent ones included, so callers learn of the failure without
    // a message. With size 7 the text "system error" is cut to 6 characters and a null.
    EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, c.withBuffer ? buffer : nullptr, c.bufferSize,
                                 "EPS", nullptr),
              2);
    EXPECT_EQ(allBoxes(), c.boxes);
    EXPECT_STREQ(buffer, c.buffer);
    // A failed attempt leaves the format name as it was, so the target does not claim a format it
    // has not got.
    EXPECT_STREQ(target.formatName, "none");
  }
}

TEST_F(ImageFixture, FailureTriesTheNextTarget) {
  CDA_F_SetConvertStatus(ConvFileError);
  source = image("in.ddif", "DDIF");
  target = image("out.x", "none");
  char buffer[32];
  // The second target is the source's own format: a copy that succeeds.
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, buffer, sizeof buffer, "EPS", "DDIF", nullptr), 0);
  EXPECT_EQ(CDA_F_ConvertCalls().size(), 1u);
  EXPECT_STREQ(target.formatName, "DDIF");
}

// An option without its value is worth a warning but does not stop the conversion. It then runs as
// if the option had not been given.
TEST_F(ImageFixture, MissingOptionValues) {
  setOption("ImagePath");
  setOption("ExternConverterOption");
  source = image("in.ddif", "DDIF");
  target = image("out.eps", "none");
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr), 0);
  EXPECT_EQ(allBoxes(),
            "ZENT:W:MISSVAL, option ImagePath requires value\n"
            "ZENT:W:MISSVAL, option ExternConverterOption requires value\n");
  EXPECT_EQ(context->ceiState->imagePath, nullptr);
  // The count is what tells the first call from later ones, and only the first reads the options.
  EXPECT_EQ(context->ceiState->callCount, 1);
  // The options are read on the first call only.
  boxes.clear();
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr), 0);
  EXPECT_EQ(allBoxes(), "");
  EXPECT_EQ(context->ceiState->callCount, 2);
}

// An entry that starts with a dot is a file type for the target after it, not a format. The new
// type gets at most as many characters as the old one: "img" has 3, so "ddif" becomes "ddi", while
// "image" has 5 and leaves room for all of it.
TEST_F(ImageFixture, FileTypeOfTheTargetList) {
  struct {
    const char* what;
    const char* targetName;
    const char* expected;
  } cases[] = {
      {"cut to the current type's length", "a.img", "a.ddi"},
      {"no type gets none", "b", "b"},
      {"longer current type", "c.image", "c.ddif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    source = image("in.tif", "TIFF");
    release(target);
    target = image(c.targetName, "none");
    ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, ".ddif", "DDIF-BM", nullptr), 0);
    EXPECT_STREQ(target.fileName, c.expected);
    ASSERT_EQ(lastCall().size(), 4u);
    // The converter must be told the changed name, or it would write to a different file than the
    // image names.
    EXPECT_EQ(lastCall()[3].second, c.expected);
  }
}

TEST_F(ImageFixture, ImagePathPlacesSourceAndTarget) {
  // The file has to exist: a source is looked up in the image directory and renamed only when it
  // is found there.
  std::string found = makeFile("a.tif", "II*");
  setOption("ImagePath " + dir);
  source = image("a.tif", "TIFF");
  target = image("a.eps", "none");
  ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr), 0);
  EXPECT_EQ(source.fileName, found);
  // The longer name was allocated by the conversion, so the flag tells the caller to free it.
  EXPECT_EQ(source.flags & CeiOwnsFileName, CeiOwnsFileName);
  EXPECT_EQ(std::string(target.fileName), dir + "a.eps");

  // A source that is not there keeps its name.
  release(source);
  release(target);
  source = image("b.tif", "TIFF");
  target = image("b.eps", "none");
  // Source and target are handled separately. The missing source keeps its name, while the target
  // is placed in the image directory all the same, since it has yet to be made.
  ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr), 0);
  EXPECT_STREQ(source.fileName, "b.tif");
  EXPECT_EQ(std::string(target.fileName), dir + "b.eps");
}

// A leading "@" in the target name stands for the directory of the case, which is known only at
// run time. The expected name is relative to that same directory.
struct PlaceCase {
  const char* what;
  const char* targetName;
  bool imagePath;
  const char* expected;  // after the directory of the case ("" = none)
};

// what                                        target               image path  expected
const PlaceCase placeCases[] = {
    {"parents cut, into ImagePath", "../../evil.eps", true, "evil.eps"},
    {"absolute cut, into ImagePath", "/etc/evil.eps", true, "evil.eps"},
    {"DOS root cut, into ImagePath", "c:\\win\\evil.eps", true, "evil.eps"},
    {"inside ImagePath kept", "@sub/x.eps", true, "sub/x.eps"},
    {"parents cut, into the destination", "../../evil.eps", false, "evil.eps"},
    {"relative name into the destination", "x.eps", false, "x.eps"},
    {"inside the destination kept", "@deep/x.eps", false, "deep/x.eps"},
    {"escape from inside cut", "@../x.eps", false, "x.eps"},
    {"relative subdirectory below the destination", "sub/x.eps", false, "sub/x.eps"},
    {"relative subdirectory below ImagePath", "sub/x.eps", true, "sub/x.eps"},
    {"name the parsers refuse below ImagePath", "a[1].eps", true, "a[1].eps"},
};

TEST_F(ImageFixture, DocumentTargetsStayInsideTheirDirectory) {
  std::string destination = dir + "dest/";
  // The conversion does not make directories, so the ones that the kept subdirectories lead to
  // must be there before.
  for (const char* sub : {"sub", "dest/deep", "dest/sub"}) std::filesystem::create_directories(dir + sub);
  CEI_F_SetTargetDirectory(context, destination.c_str());
  for (const PlaceCase& c : placeCases) {
    SCOPED_TRACE(c.what);
    // Both directories are known in the rows with an image path, and the image path is the one
    // that must win.
    std::string home = c.imagePath ? dir : destination;
    // Set in the state directly, because the option would be read by the first conversion only.
    // The text has to be a block of the context, since the state owns it and releases it at its
    // end.
    if (context->ceiState->imagePath) CBO_F_Free(context, context->ceiState->imagePath, __FILE__, __LINE__);
    context->ceiState->imagePath = nullptr;
    if (c.imagePath) {
      context->ceiState->imagePath = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacCEI), static_cast<uint32_t>(dir.size() + 1)));
      std::strcpy(context->ceiState->imagePath, dir.c_str());
    }
    // "@../x.eps" becomes the destination followed by "../x.eps". It starts with the right
    // directory but leaves it again, so a comparison of the beginning alone would not do; the name
    // expected is x.eps inside the destination.
    std::string name = c.targetName[0] == '@' ? home + (c.targetName + 1) : c.targetName;
    release(target);
    source = image("in.ddif", "DDIF");
    target = image(name.c_str(), "none");
    ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr), 0);
    EXPECT_EQ(std::string(target.fileName), home + c.expected);
    // The next case may place its file under the same name.
    EXPECT_EQ(std::remove(target.fileName), 0);
  }
}

// With neither an image path nor a target directory the parents are still cut, so the file lands
// in the current directory and not above it.
TEST_F(ImageFixture, WithoutADirectoryNamesStayRelative) {
  source = image("in.ddif", "DDIF");
  target = image("../up/x.eps", "none");
  ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr), 0);
  EXPECT_STREQ(target.fileName, "x.eps");
  EXPECT_EQ(lastCall()[3].second, "x.eps");
}

// ---- Picture files made exclusively ----

std::string contentOf(const std::string& path) {
  // A file that cannot be opened gives an empty text, just like an empty file, so callers that
  // need to tell them apart must check for existence separately.
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// symlink_status looks at the link itself, so a link that leads nowhere is recognised too;
// following it would report a missing file.
bool isLink(const std::string& path) { return std::filesystem::is_symlink(std::filesystem::symlink_status(path)); }

// With digits the number is a counter that the caller keeps, padded to that many places. Without
// digits the plain name is tried first and a number then goes into the end of the stem, whose
// length the width limits: "longname" at width 8 becomes "longnam1", while "ab" has room and
// becomes "ab1".
struct CreateCase {
  const char* what;
  const char* stem;
  const char* separator;
  int16_t digits;
  uint16_t width;
  uint32_t counter;                 // the first number tried
  std::vector<const char*> files;   // made before: "name" a file holding "old", "name>target" a link
  const char* created;              // "" when none is made
  uint32_t counterAfter;
  int error;                        // errno when none is made
};

// what, stem, separator, digits, stem width, first number, made before, created, number after, errno
const CreateCase createCases[] = {
    {"the first number", "repor", "", 3, 0, 0, {}, "repor000.wmf", 1, 0},
    {"a counter past three digits", "repor", "", 3, 0, 999, {"repor999.wmf"}, "repor1000.wmf", 1001, 0},
    // the RTF reader took the counter modulo 1000: the 1001st picture overwrote the first
    {"not modulo 1000", "repor", "", 3, 0, 1000, {}, "repor1000.wmf", 1001, 0},
    {"a file of the name is left alone", "doc", "-", 3, 0, 0, {"doc-000.wmf"}, "doc-001.wmf", 2, 0},
    {"a link of the name is not followed", "doc", "-", 3, 0, 0, {"doc-000.wmf>target.txt"}, "doc-001.wmf", 2, 0},
    {"a link leading nowhere is not followed", "doc", "-", 3, 0, 0, {"doc-000.wmf>gone.txt"}, "doc-001.wmf", 2, 0},
    {"the end of the 16-bit range", "repor", "", 3, 0, 65535, {}, "repor65535.wmf", 65536, 0},
    {"no name left in the range", "repor", "", 3, 0, 65535, {"repor65535.wmf"}, "", 65535, EEXIST},
    {"past the range", "repor", "", 3, 0, 65536, {}, "", 65536, EEXIST},
    {"without a counter, the plain name", "longname", "", 0, 8, 0, {}, "longname.wmf", 0, 0},
    {"a counter replaces the stem's end", "longname", "", 0, 8, 0, {"longname.wmf", "longnam1.wmf"}, "longnam2.wmf", 0, 0},
    {"a short stem takes the counter after it", "ab", "", 0, 8, 0, {"ab.wmf"}, "ab1.wmf", 0, 0},
};

TEST_F(ImageFixture, PictureFilesAreCreatedUnderAFreeName) {
  // Kept outside the directory of the cases, so it survives their clean-up and shows any write
  // that went through a link.
  makeFile("target.txt", "target");
  for (const CreateCase& c : createCases) {
    SCOPED_TRACE(c.what);
    std::string caseDir = dir + "case/";
    // Each row starts with an empty directory, since a file left by another row would count as a
    // taken name.
    std::filesystem::remove_all(caseDir);
    std::filesystem::create_directories(caseDir);
    for (const char* f : c.files) {
      std::string spec = f;
      // An entry with ">" is split into the link's name and the file it leads to; one without it
      // is an ordinary file.
      size_t arrow = spec.find('>');
      if (arrow == std::string::npos) {
        std::FILE* old = std::fopen((caseDir + spec).c_str(), "wb");
        std::fputs("old", old);
        std::fclose(old);
      } else {
        std::filesystem::create_symlink(dir + spec.substr(arrow + 1), caseDir + spec.substr(0, arrow));
      }
    }
    CeiNamePattern pattern{caseDir.c_str(), c.stem, c.separator, ".wmf", c.digits, c.width};
    // A copy, because the call advances the counter and the table is constant. From 999 with
    // repor999.wmf present it tries 999, makes repor1000.wmf and leaves 1001, the next number to
    // try.
    uint32_t counter = c.counter;
    char name[256];
    // Cleared first, so that the value checked in the failing rows comes from this call.
    errno = 0;
    FILE* f = CEI_F_CreateFile(context, pattern, &counter, name, sizeof name);
    if (*c.created) {
      ASSERT_NE(f, nullptr) << std::strerror(errno);
      // Writing through the returned handle shows that it belongs to the new file: had a link been
      // followed, these bytes would turn up in target.txt.
      std::fputs("new", f);
      std::fclose(f);
      EXPECT_EQ(std::string(name), caseDir + c.created);
      EXPECT_EQ(contentOf(name), "new");
      EXPECT_TRUE(CEI_F_Created(context, name));
    } else {
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(errno, c.error);
    }
    // Without digits the numbering starts over from the plain name at each call, so the counter is
    // not looked at.
    if (c.digits > 0) {
      EXPECT_EQ(counter, c.counterAfter);
    }
    // What was there keeps its bytes; a link stays a link and its target keeps its own.
    for (const char* spec : c.files) {
      std::string file = spec;
      size_t arrow = file.find('>');
      if (arrow == std::string::npos) {
        EXPECT_EQ(contentOf(caseDir + file), "old") << file;
      } else {
        EXPECT_TRUE(isLink(caseDir + file.substr(0, arrow))) << file;
      }
    }
    EXPECT_EQ(contentOf(dir + "target.txt"), "target");
    // Opening the link that leads nowhere for writing would have made this file.
    EXPECT_FALSE(std::filesystem::exists(dir + "gone.txt"));
  }
}

// Only a taken name makes the search go on. A missing directory would fail for every number, so it
// ends at the first one, with the name tried still filled in for a message and the counter
// unchanged.
TEST_F(ImageFixture, APictureFileIsCreatedOnlyWhereItsDirectoryIs) {
  CeiNamePattern pattern{"no/such/dir/", "p", "", ".wmf", 3, 0};
  uint32_t counter = 0;
  char name[256];
  errno = 0;
  EXPECT_EQ(CEI_F_CreateFile(context, pattern, &counter, name, sizeof name), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_STREQ(name, "no/such/dir/p000.wmf");
  EXPECT_EQ(counter, 0u);
}

TEST_F(ImageFixture, TheConversionKnowsTheFilesItMade) {
  CeiNamePattern pattern{dir.c_str(), "p", "", ".wmf", 3, 0};
  char name[256];
  // The counter may be null when the caller has no series of pictures to number.
  FILE* f = CEI_F_CreateFile(context, pattern, nullptr, name, sizeof name);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Made by the test and not through the conversion context, so its mere existence must not make
  // it count as created.
  std::string other = makeFile("q.wmf", "x");
  EXPECT_TRUE(CEI_F_Created(context, name));
  EXPECT_FALSE(CEI_F_Created(context, other.c_str()));
  // Removing deletes the file and forgets its name together, so a file made later by someone else
  // under that name is not taken for the conversion's own.
  EXPECT_EQ(CEI_F_RemoveCreated(context, name), 0);
  EXPECT_FALSE(CEI_F_Created(context, name));
  EXPECT_FALSE(std::filesystem::exists(name));
}

// The converter writes into a file made for it: a taken name moves on, and a failed conversion leaves none.
TEST_F(ImageFixture, AConversionTargetIsMadeUnderAFreeName) {
  makeFile("target.txt", "target");
  std::filesystem::create_symlink(dir + "target.txt", dir + "out.eps");
  makeFile("out1.eps", "old");
  source = image("in.ddif", "DDIF");
  target = image("out.eps", "none");
  // out.eps is taken by a link and out1.eps by a file, so the target becomes out2.eps. The image,
  // the converter's item and the file on disk must all agree on that name.
  ASSERT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, "EPS", nullptr), 0);
  EXPECT_STREQ(target.fileName, "out2.eps");
  EXPECT_EQ(lastCall()[3].second, "out2.eps");
  EXPECT_EQ(target.flags & CeiFileCreated, CeiFileCreated);
  EXPECT_TRUE(std::filesystem::exists(dir + "out2.eps"));
  EXPECT_TRUE(isLink(dir + "out.eps"));
  EXPECT_EQ(contentOf(dir + "target.txt"), "target");
  EXPECT_EQ(contentOf(dir + "out1.eps"), "old");

  CDA_F_SetConvertStatus(ConvFileError);
  release(target);
  target = image("failed.eps", "none");
  char buffer[64];
  // The file is made before the converter runs, so a failure has to remove it again and leave the
  // flag unset. The target keeps the name it was given.
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, buffer, sizeof buffer, "EPS", nullptr), 2);
  EXPECT_STREQ(target.fileName, "failed.eps");
  EXPECT_EQ(target.flags & CeiFileCreated, 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "failed.eps"));

  // A copy makes no file.
  release(target);
  target = image("copy.ddif", "none");
  // The converter is still set to fail here, so the result 0 shows that it was not asked.
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, buffer, sizeof buffer, "DDIF", nullptr), 0);
  EXPECT_EQ(target.flags & CeiFileCreated, 0);
}

TEST_F(ImageFixture, NoFreeTargetNameIsAFailedConversion) {
  source = image("in.ddif", "DDIF");
  target = image("no/such/dir/out.eps", "none");
  char buffer[64] = "";
  // Plain subdirectories in a name are kept, so this directory is really looked for. The attempt
  // counts as a failure with result 2 although the converter was not called, and the buffer
  // receives the system's text for the error.
  EXPECT_EQ(CEI_F_ConvertImage(context, &source, &target, nullptr, buffer, sizeof buffer, "EPS", nullptr), 2);
  EXPECT_TRUE(CDA_F_ConvertCalls().empty());
  EXPECT_STREQ(buffer, std::strerror(ENOENT));
}

// ---- Files a document names ----

struct NamedCase {
  const char* what;
  const char* documentName;
  const char* expected;  // after the directory; "@" + name: the file a link leads to; null: none
  // Tells the two null results apart: true when a link leads out of the directory or nowhere,
  // false when the name has no usable last part.
  bool outside;
};

// what, the name the document gives, the file found, outside
const NamedCase namedCases[] = {
    {"a plain name", "pic.wmf", "pic.wmf", false},
    {"parents are cut", "../../secret.wmf", "secret.wmf", false},
    {"an absolute name is cut", "/etc/secret.wmf", "secret.wmf", false},
    {"a DOS path is cut", "C:\\WINDOWS\\..\\..\\secret.txt", "secret.txt", false},
    {"a subdirectory is cut", "sub/pic.wmf", "pic.wmf", false},
    {"a link inside the directory is its file", "inside.wmf", "@pic.wmf", false},
    {"a link out of the directory is refused", "outside.wmf", nullptr, true},
    {"a link leading nowhere is refused", "nowhere.wmf", nullptr, true},
    {"dots only name no file", "..", nullptr, false},
    {"an empty last part names no file", "dir/", nullptr, false},
};

TEST_F(ImageFixture, AFileADocumentNamesIsLookedUpInItsDirectory) {
  // The directory lies one level below secret.wmf, so a name whose parents were not cut could
  // reach that file.
  std::string home = dir + "home/";
  std::filesystem::create_directories(home);
  makeFile("home/pic.wmf", "x");
  makeFile("secret.wmf", "secret");
  std::filesystem::create_symlink(home + "pic.wmf", home + "inside.wmf");
  std::filesystem::create_symlink(dir + "secret.wmf", home + "outside.wmf");
  // This link points into the directory, but to a file that is not there. Where it leads cannot be
  // confirmed, so it is refused like one that leaves.
  std::filesystem::create_symlink(home + "gone.wmf", home + "nowhere.wmf");
  char real[4096];
  // A followed link is reported by its resolved path, and the temporary directory may itself lie
  // behind a link, so the expected path has to be resolved as well.
  ASSERT_NE(realpath(home.c_str(), real), nullptr);
  for (const NamedCase& c : namedCases) {
    SCOPED_TRACE(c.what);
    bool outside = false;
    // The last part of the name is looked up in the directory. A plain name is returned even when
    // there is no such file, as "../../secret.wmf" shows: home has no secret.wmf, yet its path
    // comes back, so the caller must still handle a failed open.
    char* found = CEI_F_NamedFile(context, c.documentName, home.c_str(), &outside);
    EXPECT_EQ(outside, c.outside);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    // The resolved path has no slash at its end, so one is added; home already ends in one.
    std::string expected = c.expected[0] == '@' ? std::string(real) + "/" + (c.expected + 1) : home + c.expected;
    EXPECT_EQ(std::string(found), expected);
    // The name found is a new block that the caller has to free.
    CBO_F_Free(context, found, __FILE__, __LINE__);
  }
}

// ---- What a picture file holds ----

std::string macBinary(const char* name) {
  // Builds a header of 128 bytes, zero except for the length of the name in byte 1 and the name
  // from byte 2 on. For "chart" byte 1 is 5 and the bytes 2 to 6 hold the name. The replacement is
  // as long as what it replaces, so the size stays 128.
  std::string header(128, '\0');
  header[1] = static_cast<char>(std::strlen(name));
  header.replace(2, std::strlen(name), name);
  return header;
}

// The length is given because the bytes contain nulls; without it the string would end at the
// first one and be empty.
const std::string pictV1("\x00\x0d\x00\x00\x00\x00\x00\x0a\x00\x0a\x11\x01\xff", 13);
const std::string pictV2("\x00\x00\x00\x00\x00\x00\x00\x0a\x00\x0a\x00\x11\x02\xff\x0c\x00", 16);

struct StartCase {
  const char* what;
  const char* format;
  std::string bytes;
  // An offset into the bytes, or -1 when no picture is recognised. A MacBinary header of 128 bytes
  // and the 512 bytes before the picture give 640; without the MacBinary header the picture starts
  // at 512.
  int32_t start;
};

// what, format, bytes, where the picture starts
const StartCase startCases[] = {
    {"a placeable metafile", "WMF", std::string("\xd7\xcd\xc6\x9a\x00\x00", 6), 0},
    {"a metafile in memory", "WMF", std::string("\x01\x00\x09\x00\x00\x03", 6), 0},
    {"a metafile on disk", "WMF", std::string("\x02\x00\x09\x00\x00\x03", 6), 0},
    {"a text is no metafile", "WMF", "secret text", -1},
    {"three bytes are no metafile", "WMF", std::string("\x01\x00\x09", 3), -1},
    {"a picture behind a MacBinary header", "PICT", macBinary("chart") + std::string(512, '\0') + pictV1, 640},
    {"a version 2 picture behind a MacBinary header", "PICT", macBinary("c") + std::string(512, '\0') + pictV2, 640},
    {"a picture behind its 512 bytes alone", "PICT", std::string(512, '\0') + pictV2, 512},
    {"the headers without a picture", "PICT", macBinary("chart") + std::string(512, '\0'), -1},
    {"a text is no picture", "PICT", std::string(700, 'x'), -1},
    {"a format without a check", "TIFF", "II*\0", -1},
};

TEST(CeiPictureStart, TheFirstBytesMustBeThoseOfTheFormat) {
  for (const StartCase& c : startCases) {
    SCOPED_TRACE(c.what);
    // The size goes with the bytes because the input may end anywhere: three matching bytes are
    // too few, and headers with nothing after them give -1. A format without a check also gives
    // -1, so that result does not prove the file is bad.
    EXPECT_EQ(CEI_F_PictureStart(c.format, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.start);
  }
}

}  // namespace
