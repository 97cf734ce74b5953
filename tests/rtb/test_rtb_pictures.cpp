// Tests of the RTF writer's pictures: converted picture files named apart and referenced by an import
// field, Macintosh pictures written inline, and pictures that cannot be converted.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "allg/cei.h"
#include "platform/cda/cda.h"
#include "tests/rtb/rtb_fixture.h"

namespace {

struct PictureWrite {
  RtbWrite w;
  std::string dir;
  explicit PictureWrite(const std::vector<std::string>& options = {}) : w(options), dir(TEST_F_TempDir()) {
    CEI_F_Init(w.context);
    CEI_F_SetTargetDirectory(w.context, dir.c_str());
  }
  ~PictureWrite() {
    CEI_F_Exit(w.context);
    std::filesystem::remove_all(dir);
  }
  std::string file(const std::string& name, size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i & 0xFF);
    return file(name, bytes);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/source/" + name;
    std::filesystem::create_directories(dir + "/source");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  CtmNode* image(const std::string& path, const char* format) {
    return CTM_F_CreateImageCopy(w.context, path.c_str(), format, 72000, 144000, 0);
  }
};

// A version 1 picture of 10 by 10 points: its size, its frame, the version opcode and the end.
const std::string pictureV1("\x00\x0d\x00\x00\x00\x00\x00\x0a\x00\x0a\x11\x01\xff", 13);

// A Macintosh picture file as this system writes one: a MacBinary header naming "chart", the 512-byte
// area, then the picture.
std::string macPicture(const std::string& picture) {
  std::string header(128, '\0');
  header[1] = 5;
  header.replace(2, 5, "chart");
  header.replace(65, 8, "PICTMDRW");
  return header + std::string(512, '\0') + picture;
}

TEST(RtbPictures, ConvertedFilesAreNamedApartAndImported) {
  PictureWrite p;
  CnvContext* c = p.w.context;
  // The toolkit's converter answers success; the names are what the writer asked for.
  CDA_F_SetConvertStatus(ConvNormal);
  std::string one = p.file("longname_first.img", 100), two = p.file("longname_second.img", 100);
  std::string body =
      bodyOf(p.w.write(paragraph(c, block(c, {p.image(one, "DDIF-BM"), p.image(two, "DDIF-BM")}))));
  CDA_F_SetConvertStatus(ConvParseFailed);
  EXPECT_NE(body.find("{\\field\\flddirty{\\*\\fldinst  import " + p.dir + "/longname.tif}{\\fldrslt}}"
                      "{\\field\\flddirty{\\*\\fldinst  import " + p.dir + "/longnam1.tif}{\\fldrslt}}"),
            std::string::npos)
      << body;
  EXPECT_EQ(p.w.messages(), "ZENT:I:GRPHFILCREAT, TIFF graphic file \"" + p.dir + "/longname.tif\" created.\n"
                            "ZENT:I:GRPHFILCREAT, TIFF graphic file \"" + p.dir + "/longnam1.tif\" created.\n");
}

TEST(RtbPictures, APictureInTheTargetFormatIsImportedWhereItIs) {
  PictureWrite p;
  CnvContext* c = p.w.context;
  std::string tif = p.file("scan.tif", 100);
  std::string body = bodyOf(p.w.write(paragraph(c, p.image(tif, "TIFF"))));
  EXPECT_NE(body.find("{\\*\\fldinst  import " + tif + "}"), std::string::npos) << body;
  // this said "TIFF graphic file ... created." of the document's own file
  EXPECT_EQ(p.w.messages(), "");
}

// A converted picture's file is made under a name that is free: what has the name keeps its bytes.
TEST(RtbPictures, AConvertedPictureLeavesATakenNameAlone) {
  PictureWrite p;
  CnvContext* c = p.w.context;
  CDA_F_SetConvertStatus(ConvNormal);
  std::ofstream(p.dir + "/chart.tif") << "mine";
  std::filesystem::create_symlink(p.dir + "/target.txt", p.dir + "/chart1.tif");
  std::string body = bodyOf(p.w.write(paragraph(c, p.image(p.file("chart.img", 10), "DDIF-BM"))));
  CDA_F_SetConvertStatus(ConvParseFailed);
  EXPECT_NE(body.find("import " + p.dir + "/chart2.tif}"), std::string::npos) << body;
  EXPECT_EQ(p.w.messages(), "ZENT:I:GRPHFILCREAT, TIFF graphic file \"" + p.dir + "/chart2.tif\" created.\n");
  EXPECT_EQ(TEST_F_ReadFile(p.dir + "/chart.tif"), "mine");
  EXPECT_FALSE(std::filesystem::exists(p.dir + "/target.txt"));
}

struct NamedCase {
  const char* what;
  const char* format;
  std::string bytes;     // the file's bytes; "" makes a FIFO, "@" a link to a metafile elsewhere
  bool macintosh;        // the Macintosh target
  const char* written;   // the hexadecimal picture written, or null: left out
  const char* message;   // "@" stands for the file's name
};

const std::string metafile("\x01\x00\x09\x00\x00\x03", 6);

// what, format, bytes, Macintosh target, picture written, message
const NamedCase namedCases[] = {
    {"a metafile", "WMF", metafile, false, "010009000003", ""},
    {"a placeable metafile", "WMF", std::string("\xd7\xcd\xc6\x9a\x01", 5), false, "d7cdc69a01", ""},
    // this wrote the bytes of any file the document named into the RTF file
    {"a text named as a metafile", "WMF", "secret text", false, nullptr,
     "ZENT:E:IMGNOTCONV, unable to convert image file \"@\".\n"},
    {"a link at the metafile's name", "WMF", "@", false, nullptr,
     "ZENT:E:IMGNOTCONV, unable to convert image file \"@\".\n"},
    {"a FIFO at the metafile's name", "WMF", "", false, nullptr,
     "ZENT:E:IMGNOTCONV, unable to convert image file \"@\".\n"},
    {"a Macintosh picture embedded", "PICT", macPicture(pictureV1), false, "000d00000000000a000a1101ff", ""},
    {"a Macintosh picture without MacBinary", "PICT", std::string(512, '\0') + pictureV1, false,
     "000d00000000000a000a1101ff", ""},
    {"a text named as a Macintosh picture", "PICT", std::string(700, 'x'), false, nullptr,
     "ZENT:E:IMGNOTCONV, unable to convert image file \"@\".\n"},
    {"a Macintosh picture inline", "PICT", std::string(512, '\0') + pictureV1, true, "000d00000000000a000a1101ff", ""},
    {"a text inline", "PICT", std::string(700, 'x'), true, nullptr,
     "ZENT:E:IMGNOTCONV, unable to convert image file \"@\".\n"},
};

TEST(RtbPictures, NamedPicturesAreWrittenOnlyWhenTheyAreOfTheirFormat) {
  for (const NamedCase& k : namedCases) {
    SCOPED_TRACE(k.what);
    PictureWrite p(k.macintosh ? std::vector<std::string>{"Version=MACWORD 5.0"} : std::vector<std::string>{});
    CnvContext* c = p.w.context;
    std::string name = p.dir + "/source/named";
    std::filesystem::create_directories(p.dir + "/source");
    if (k.bytes.empty()) {
      ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    } else if (k.bytes == "@") {
      std::ofstream(p.dir + "/elsewhere.wmf", std::ios::binary) << metafile;
      std::filesystem::create_symlink(p.dir + "/elsewhere.wmf", name);
    } else {
      p.file("named", k.bytes);
    }
    std::string body = bodyOf(p.w.write(paragraph(c, block(c, {text(c, "a"), p.image(name, k.format)}))));
    if (k.written) {
      EXPECT_NE(body.find(std::string(" ") + k.written + "}"), std::string::npos) << body;
    } else {
      EXPECT_EQ(body.find("\\pict"), std::string::npos) << body;
    }
    std::string message = k.message;
    if (size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, name);
    EXPECT_EQ(p.w.messages(), message);
  }
}

TEST(RtbPictures, TheImportPathDoublesItsBackslashes) {
  PictureWrite p;
  CnvContext* c = p.w.context;
  std::string tif = p.file("a\\b.tif", 100);
  std::string body = bodyOf(p.w.write(paragraph(c, p.image(tif, "TIFF"))));
  std::string path = tif.substr(0, tif.size() - 7) + "a\\'5c\\'5cb.tif";
  EXPECT_NE(body.find("{\\*\\fldinst  import " + path + "}"), std::string::npos) << body;
}

TEST(RtbPictures, APictureThatCannotBeConvertedIsReportedAndFlagged) {
  PictureWrite p({"Flag_Images=[picture]"});
  CnvContext* c = p.w.context;
  std::string pcx = p.file("drawing.pcx", 100);
  std::string body = bodyOf(p.w.write(paragraph(c, block(c, {text(c, "a"), p.image(pcx, "PCX")}))));
  EXPECT_NE(body.find(" a [picture]\\par"), std::string::npos) << body;
  EXPECT_EQ(p.w.messages(), "ZENT:E:IMGNOTCONV, unable to convert image file \"" + pcx + "\".\n");
}

// Metafiles and Macintosh pictures, which no converter turns into a file for Windows, and pictures held
// in memory, are written into the document.
TEST(RtbPictures, MetafilesAndPicturesInMemoryAreWrittenInline) {
  PictureWrite p;
  CnvContext* c = p.w.context;
  std::string wmf = p.file("drawing.wmf", std::string("\x01\x00\x09\x00\x00\x03", 6));
  CtmNode* held = CTM_F_CreateImage(c, nullptr, CTM_F_HexToData(c, "01fe", nullptr), "PICT", 72000, 144000, 0);
  std::string body = bodyOf(p.w.write(paragraph(c, block(c, {p.image(wmf, "WMF"), held}))));
  EXPECT_NE(body.find("{\\pict\\wmetafile8\\picw5080\\pich2540\\picwgoal2880\\pichgoal1440 010009000003}"
                      "{\\pict\\macpict\\picw144\\pich72\\picwgoal2880\\pichgoal1440 01fe}"),
            std::string::npos)
      << body;
  EXPECT_EQ(p.w.messages(), "");
}

TEST(RtbPictures, MacintoshPicturesAreWrittenInline) {
  PictureWrite p({"Version=MACWORD 5.0"});
  CnvContext* c = p.w.context;
  std::string pict = p.file("chart.pct", macPicture(pictureV1)), empty = p.file("short.pct", macPicture(""));
  std::string body = bodyOf(p.w.write(paragraph(c, block(c, {p.image(pict, "PICT"), p.image(empty, "PICT")}))));
  // The bytes from 640 on: the picture after the file's and the picture's headers.
  EXPECT_NE(body.find("{{\\pict\\macpict\\picscaled\\picw144\\pich72 000d00000000000a000a1101ff}}"), std::string::npos)
      << body;
  EXPECT_EQ(body.find("\\pict", body.find("\\pict") + 1), std::string::npos);
  EXPECT_EQ(p.w.messages(), "ZENT:E:PICTTOOSHORT, image-file " + empty + " holds no picture after its "
                            "headers.\n");
  // Pictures already in PICT are read where they are, and left there.
  EXPECT_TRUE(std::filesystem::exists(pict));
  EXPECT_TRUE(std::filesystem::exists(empty));
}

}  // namespace
