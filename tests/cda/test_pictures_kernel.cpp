// Pictures through the kernel: a picture an RTF document holds is written to a file by the front end,
// referred to in the DDIF header and by the link segment inside its frame, and arrives in the back end
// as an Image node naming that file, which the RTF writer embeds again.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"

namespace {

// The smallest Windows metafile: its 18-byte header and the end record, 12 words in all.
const char metafileHex[] = "0100090000030c0000000000030000000000030000000000";

std::string picture() {
  return std::string("{\\pict\\wmetafile8\\picw1000\\pich1000\\picwgoal1440\\pichgoal720 ") + metafileHex + "}";
}

struct Converted {
  std::string output;  // what the back end wrote
  std::string dir;     // where the pictures went
};

// Converts an RTF document in a directory of its own, the pictures going there through ImagePath.
Converted convert(const std::string& rtf, const std::string& backEnd, const std::string& outputName) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  Converted c;
  c.dir = TEST_F_TempDir();
  std::string input = c.dir + "/pic.rtf", output = c.dir + "/" + outputName;
  FILE* f = std::fopen(input.c_str(), "wb");
  std::fwrite(rtf.data(), 1, rtf.size(), f);
  std::fclose(f);
  CdaRun run;
  run.frontEnd = "KIVN";
  run.backEnd = backEnd;
  run.input = input;
  run.output = output;
  run.options = {"ImagePath " + c.dir + "/"};
  std::string error;
  unsigned long before = CDA_F_LiveBlocks();
  EXPECT_EQ(CDA_F_Convert(run, &error), ConvNormal) << error;
  EXPECT_EQ(CDA_F_LiveBlocks(), before) << "the run leaves no block behind";
  c.output = TEST_F_ReadFile(output);
  return c;
}

struct Case {
  const char* name;
  std::string rtf;
};

const Case cases[] = {
    {"in the body", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}Before " + picture() + " After\\par}"},
    {"in a header", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\header Head " + picture() + "}Body\\par}"},
};

TEST(PicturesThroughTheKernel, AnRtfMetafileArrivesAsAnImageNamingItsFile) {
  for (const Case& c : cases) {
    MessageRecorder boxes;
    Converted run = convert(c.rtf, "PRINTBE", "tree.txt");
    std::string file = run.dir + "/pic000.wmf";
    EXPECT_TRUE(std::filesystem::exists(file)) << c.name;
    size_t at = run.output.find("Image ");
    ASSERT_NE(at, std::string::npos) << c.name << ": the picture is lost:\n" << run.output;
    std::string image = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_NE(image.find("\"" + file + "\""), std::string::npos) << c.name << ": " << image;
    EXPECT_NE(image.find("\"WMF\""), std::string::npos) << c.name << ": " << image;
    // 720 by 1440 twips, height first.
    EXPECT_NE(image.find("height=36000 width=72000"), std::string::npos) << c.name << ": " << image;
    EXPECT_EQ(run.output.find("Image ", at + 1), std::string::npos) << c.name << ": one picture, once";
    std::filesystem::remove_all(run.dir);
  }
}

TEST(PicturesThroughTheKernel, TheRtfWriterEmbedsTheMetafileItIsGiven) {
  for (const Case& c : cases) {
    MessageRecorder boxes;
    Converted run = convert(c.rtf, "KIMX", "out.rtf");
    size_t at = run.output.find("{\\pict\\wmetafile8");
    ASSERT_NE(at, std::string::npos) << c.name << ": the picture is lost:\n" << run.output;
    std::string group = run.output.substr(at, run.output.find('}', at) - at);
    EXPECT_NE(group.find("\\picwgoal1440\\pichgoal720"), std::string::npos) << c.name << ": " << group;
    std::string hex;
    for (char ch : group.substr(group.find(' ') + 1))
      if (std::isxdigit(static_cast<unsigned char>(ch))) hex += ch;
    EXPECT_EQ(hex, metafileHex) << c.name;
    std::filesystem::remove_all(run.dir);
  }
}

}  // namespace
