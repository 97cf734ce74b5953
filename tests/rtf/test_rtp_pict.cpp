// RTF pictures written to image files: names, counters, the Macintosh header and the ImagePath option.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/rtf/rtf_fixture.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

long fileSize(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST(RtfPictures, TwoPicturesAreFiles000And001) {
  std::string dir = TEST_F_TempDir();
  {
    RtfRead r({"ImagePath=" + dir});
    ASSERT_EQ(r.read("{\\rtf1\\ansi {\\pict\\wmetafile8 01020304}{\\pict\\wmetafile8 {\\pict\\wmetafile8 99}0506}"
                     "{\\pict\\macpict\\picwgoal1440 0a0b}\\par}",
                     "/some/where/report.rtf"),
              0);
    EXPECT_TRUE(has(r.messages(), "ZENT:I:IMGFILCREAT, WMF image file \"" + dir + "/repor000.wmf\" created."))
        << r.messages();
    EXPECT_TRUE(has(r.messages(), "\"" + dir + "/repor001.wmf\""));
    EXPECT_TRUE(has(r.messages(), "PICT image file \"" + dir + "/repor002.pic\" created."));
    // The nested picture writes no file of its own.
    EXPECT_FALSE(has(r.messages(), "repor003"));
    EXPECT_TRUE(has(r.tree(), "Image fileName=\"" + dir + "/repor000.wmf\" formatName=\"WMF\""));
    EXPECT_TRUE(has(r.tree(), "width=69120"));
  }
  EXPECT_EQ(fileSize(dir + "/repor000.wmf"), 4);
  EXPECT_EQ(fileSize(dir + "/repor001.wmf"), 2);
  // A Macintosh header of 128 bytes before the picture's data, padded to whole records.
  EXPECT_GT(fileSize(dir + "/repor002.pic"), 128);
  EXPECT_EQ(fileSize(dir + "/repor002.pic") % 128, 0);
  for (const char* f : {"/repor000.wmf", "/repor001.wmf", "/repor002.pic"}) std::remove((dir + f).c_str());
  std::remove(dir.c_str());
}

TEST(RtfPictures, AnEmptyPictureDoesNotSuppressTheNext) {
  RtfRead r({"InlineImage"});
  // This gave no image: the empty picture left the counter raised, so the next one counted as nested.
  ASSERT_EQ(r.read("{\\rtf1\\ansi {\\pict\\wmetafile8}{\\pict\\wmetafile8 0102}\\par}"), 0);
  EXPECT_TRUE(has(r.tree(), "Image formatName=\"WMF\" data=2 bytes"));
}

// Scales and Macintosh sizes that pass the range of a size stay at its edge (the products overflowed).
TEST(RtfPictures, SizesPastTheRangeStayAtItsEdge) {
  RtfRead r({"InlineImage"});
  ASSERT_EQ(r.read("{\\rtf1\\ansi {\\pict\\wmetafile8\\picwgoal1200\\pichgoal1200\\picscalex2000000000"
                   "\\picscaley-2000000000 0102}{\\pict\\macpict\\picw2000000000\\pich-2000000000 0102}\\par}"),
            0);
  // Both pictures, the scaled one and the Macintosh one.
  const std::string edge = "height=-2147483645 width=2147483647";
  EXPECT_NE(r.tree().find(edge), r.tree().rfind(edge)) << r.tree();
}

// A picture inside another is not written; its settings go to the groups around it, up to an included
// picture it stands in. The picture written kept its own: these gave PICT width=69120, no sizes for fig.eps.
TEST(RtfPictures, ANestedPictureGivesItsSettingsToThePictureWritten) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> images;  // the Image lines in order, from the node's kind on
  };
  const Case cases[] = {
      {"in a picture", "{\\pict\\macpict\\picwgoal1440 {\\pict\\wmetafile8\\picwgoal2880\\pichgoal720 99}0506}",
       {"formatName=\"WMF\" data=2 bytes :0 06 height=36000 width=144000"}},
      {"in an included picture",
       "{\\field{\\*\\fldinst INCLUDEPICTURE fig.eps {\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 01}}}",
       {"formatName=\"EPS\" height=36000 width=72000"}},
      {"no further than the included picture",
       "{\\pict\\wmetafile8\\picwgoal1000 {\\field{\\*\\fldinst INCLUDEPICTURE fig.eps "
       "{\\pict\\wmetafile8\\picwgoal2000 01}}}0506}",
       {"formatName=\"EPS\" width=100000", "formatName=\"WMF\" data=2 bytes :0 06 width=50000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtfRead r({"InlineImage"});
    ASSERT_EQ(r.read(std::string("{\\rtf1\\ansi ") + c.body + "\\par}"), 0);
    std::vector<std::string> images;
    const std::string tree = r.tree();
    for (size_t at = tree.find("Image "); at != std::string::npos; at = tree.find("Image ", at + 1)) {
      size_t from = tree.find("formatName=", at);
      images.push_back(tree.substr(from, tree.find(" value3=", from) - from));
    }
    EXPECT_EQ(images, c.images) << tree;
  }
}

TEST(RtfPictures, InlineImagesWriteNoFileAndNoMessage) {
  RtfRead r({"InlineImage"});
  ASSERT_EQ(r.read("{\\rtf1\\ansi {\\pict\\wmetafile8 0102}\\par}"), 0);
  EXPECT_EQ(r.messages(), "");
}

TEST(RtfPictures, ImagePathWithoutValue) {
  std::string dir = TEST_F_TempDir();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  {
    // Without a directory the file lands in the current one.
    RtfRead r({"ImagePath"});
    ASSERT_EQ(r.read("{\\rtf1\\ansi {\\pict\\wmetafile8 0102}\\par}", "pic.rtf"), 0);
    EXPECT_TRUE(has(r.messages(), "ZENT:W:MISSVAL, option ImagePath requires value")) << r.messages();
    EXPECT_EQ(fileSize("pic000.wmf"), 2);
    std::remove("pic000.wmf");
  }
  ASSERT_EQ(chdir(cwd), 0);
  std::remove(dir.c_str());
}

TEST(RtfPictures, AnUnwritableDirectoryIsReported) {
  RtfRead r({"ImagePath=/nonexistent/dir"});
  ASSERT_EQ(r.read("{\\rtf1\\ansi {\\pict\\wmetafile8 0102}x\\par}", "doc.rtf"), 0);
  EXPECT_TRUE(has(r.messages(), "ZENT:E:IMGFILERR, error creating image file: \"/nonexistent/dir/doc000.wmf\".\n\\"))
      << r.messages();
  EXPECT_FALSE(has(r.tree(), "Image"));
}

}  // namespace
