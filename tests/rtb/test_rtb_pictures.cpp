// Tests of the RTF writer's pictures: converted picture files named apart and referenced by an import
// field, Macintosh pictures written inline, and pictures that cannot be converted.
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
    std::string path = dir + "/source/" + name;
    std::filesystem::create_directories(dir + "/source");
    std::ofstream f(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) f.put(static_cast<char>(i & 0xFF));
    return path;
  }
  CtmNode* image(const std::string& path, const char* format) {
    return CTM_F_CreateImageCopy(w.context, path.c_str(), format, 72000, 144000, 0);
  }
};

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
  std::string wmf = p.file("drawing.wmf", 3);
  CtmNode* held = CTM_F_CreateImage(c, nullptr, CTM_F_HexToData(c, "01fe", nullptr), "PICT", 72000, 144000, 0);
  std::string body = bodyOf(p.w.write(paragraph(c, block(c, {p.image(wmf, "WMF"), held}))));
  EXPECT_NE(body.find("{\\pict\\wmetafile8\\picw5080\\pich2540\\picwgoal2880\\pichgoal1440 000102}"
                      "{\\pict\\macpict\\picw144\\pich72\\picwgoal2880\\pichgoal1440 01fe}"),
            std::string::npos)
      << body;
  EXPECT_EQ(p.w.messages(), "");
}

TEST(RtbPictures, MacintoshPicturesAreWrittenInline) {
  PictureWrite p({"Version=MACWORD 5.0"});
  CnvContext* c = p.w.context;
  std::string pict = p.file("chart.pct", 640 + 3), empty = p.file("short.pct", 640);
  std::string body = bodyOf(p.w.write(paragraph(c, block(c, {p.image(pict, "PICT"), p.image(empty, "PICT")}))));
  // The bytes from 640 on: 640 % 256 = 128.
  EXPECT_NE(body.find("{{\\pict\\macpict\\picscaled\\picw144\\pich72 808182}}"), std::string::npos) << body;
  EXPECT_EQ(body.find("\\pict", body.find("\\pict") + 1), std::string::npos);
  EXPECT_EQ(p.w.messages(), "ZENT:E:PICTTOOSHORT, image-file " + empty + " holds no picture after its "
                            "headers.\n");
  // Pictures already in PICT are read where they are, and left there.
  EXPECT_TRUE(std::filesystem::exists(pict));
  EXPECT_TRUE(std::filesystem::exists(empty));
}

}  // namespace
