// RTF pictures written to image files: names, counters, the Macintosh header and the ImagePath option.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
       {"formatName=\"WMF\" data=2 bytes :05 06 height=36000 width=144000"}},
      {"in an included picture",
       "{\\field{\\*\\fldinst INCLUDEPICTURE fig.eps {\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 01}}}",
       {"formatName=\"EPS\" height=36000 width=72000"}},
      {"no further than the included picture",
       "{\\pict\\wmetafile8\\picwgoal1000 {\\field{\\*\\fldinst INCLUDEPICTURE fig.eps "
       "{\\pict\\wmetafile8\\picwgoal2000 01}}}0506}",
       {"formatName=\"EPS\" width=100000", "formatName=\"WMF\" data=2 bytes :05 06 width=50000"}},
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

// The metafile bytes of picture n, as hexadecimal and as the file should hold them.
std::string pictureHex(int n) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "01000900%08x", static_cast<unsigned>(n));
  return hex;
}
std::string pictureBytes(int n) {
  std::string bytes("\x01\x00\x09\x00", 4);
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((static_cast<unsigned>(n) >> shift) & 0xFF);
  return bytes;
}

std::string document(int pictures, int first = 0) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int i = 0; i < pictures; ++i) rtf += "{\\pict\\wmetafile8 " + pictureHex(first + i) + "}";
  return rtf + "\\par}";
}

// A document of 1001 pictures: each keeps a file of its own.
TEST(RtfPictures, TheCounterGoesOnPastThreeDigits) {
  std::string dir = TEST_F_TempDir();
  {
    RtfRead r({"ImagePath=" + dir});
    ASSERT_EQ(r.read(document(1001), "report.rtf"), 0);
    // this gave the 1001st picture the name of the first, whose file it overwrote
    EXPECT_TRUE(has(r.tree(), "Image fileName=\"" + dir + "/repor1000.wmf\"")) << r.messages().substr(0, 400);
    EXPECT_TRUE(has(r.messages(), "WMF image file \"" + dir + "/repor1000.wmf\" created."));
  }
  for (int n : {0, 1, 999, 1000}) {
    char name[32];
    std::snprintf(name, sizeof name, "/repor%03d.wmf", n);
    EXPECT_EQ(TEST_F_ReadFile(dir + name), pictureBytes(n)) << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1001);
  std::filesystem::remove_all(dir);
}

struct TakenCase {
  const char* what;
  std::vector<std::string> before;  // "name" a file holding "mine", "name>target" a link
  std::vector<std::string> made;    // the names the pictures take
};

const TakenCase takenCases[] = {
    // this overwrote repor000.wmf without a word
    {"an existing file of the first name", {"repor000.wmf"}, {"repor001.wmf", "repor002.wmf"}},
    // this wrote the picture's bytes into the link's target
    {"a symbolic link of the first name", {"repor000.wmf>target.txt"}, {"repor001.wmf", "repor002.wmf"}},
    {"a link leading nowhere", {"repor000.wmf>nowhere.txt"}, {"repor001.wmf", "repor002.wmf"}},
    {"a file and a link between the names", {"repor001.wmf", "repor002.wmf>target.txt"}, {"repor000.wmf", "repor003.wmf"}},
    {"a directory of the name", {"repor000.wmf/"}, {"repor001.wmf", "repor002.wmf"}},
};

TEST(RtfPictures, NamesThatAreTakenAreLeftAlone) {
  for (const TakenCase& c : takenCases) {
    SCOPED_TRACE(c.what);
    std::string dir = TEST_F_TempDir();
    std::string target = dir + "/target.txt";
    std::ofstream(target) << "target";
    for (const std::string& b : c.before) {
      size_t arrow = b.find('>');
      if (b.back() == '/')
        std::filesystem::create_directory(dir + "/" + b);
      else if (arrow == std::string::npos)
        std::ofstream(dir + "/" + b) << "mine";
      else
        std::filesystem::create_symlink(dir + "/" + b.substr(arrow + 1), dir + "/" + b.substr(0, arrow));
    }
    {
      RtfRead r({"ImagePath=" + dir});
      ASSERT_EQ(r.read(document(2), "report.rtf"), 0);
      for (size_t i = 0; i < c.made.size(); ++i) {
        std::string made = dir + "/" + c.made[i];
        EXPECT_EQ(TEST_F_ReadFile(made), pictureBytes(static_cast<int>(i))) << made;
        // The tree names the file made, so the writer reads back this picture.
        EXPECT_TRUE(has(r.tree(), "Image fileName=\"" + made + "\"")) << r.tree();
      }
    }
    EXPECT_EQ(TEST_F_ReadFile(target), "target");
    EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere.txt"));
    for (const std::string& b : c.before) {
      size_t arrow = b.find('>');
      if (arrow != std::string::npos) {
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir + "/" + b.substr(0, arrow))));
      } else if (b.back() != '/') {
        EXPECT_EQ(TEST_F_ReadFile(dir + "/" + b), "mine");
      }
    }
    std::filesystem::remove_all(dir);
  }
}

TEST(RtfPictures, ASecondReadLeavesTheFirstReadsFilesAlone) {
  std::string dir = TEST_F_TempDir();
  for (int run = 0; run < 2; ++run) {
    RtfRead r({"ImagePath=" + dir});
    ASSERT_EQ(r.read(document(2, 10 * run), "report.rtf"), 0);
  }
  EXPECT_EQ(TEST_F_ReadFile(dir + "/repor000.wmf"), pictureBytes(0));
  EXPECT_EQ(TEST_F_ReadFile(dir + "/repor001.wmf"), pictureBytes(1));
  EXPECT_EQ(TEST_F_ReadFile(dir + "/repor002.wmf"), pictureBytes(10));
  EXPECT_EQ(TEST_F_ReadFile(dir + "/repor003.wmf"), pictureBytes(11));
  std::filesystem::remove_all(dir);
}

}  // namespace
