// Pictures through the kernel: a picture an RTF document holds is written to a file by the front end,
// referred to in the DDIF header and by the link segment inside its frame, and arrives in the back end
// as an Image node naming that file, which the RTF writer embeds again; conversions side by side keep
// their files apart, and a file a document names is taken only from its directory and in its format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"
#include "tests/w5/w5_writer.h"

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

// ---- Files a document names ----

struct WorkingDirectory {
  std::filesystem::path previous = std::filesystem::current_path();
  explicit WorkingDirectory(const std::string& dir) { std::filesystem::current_path(dir); }
  ~WorkingDirectory() { std::filesystem::current_path(previous); }
};

void writeBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) hex += std::string{digits[b >> 4], digits[b & 15]};
  return hex;
}

// Metafiles told apart by their last bytes.
const std::string goodMetafile("\x01\x00\x09\x00\x00\x03\x60\x0d", 8);
const std::string pathMetafile("\x01\x00\x09\x00\x00\x03\x9a\x7e", 8);
const std::string secretMetafile("\x01\x00\x09\x00\x00\x03\x5e\xc7", 8);

// A Word 5 document whose first paragraph is a picture naming a file, hidden as Word writes it.
void writeWordPicture(const std::string& path, const std::string& named, const char* format) {
  using namespace w5w;
  std::string paragraph = ".Z." + named + ";5cm;5cm;" + format + "\r\n";
  Doc d;
  d.body = text(paragraph + "After\r\n");
  d.chars = {{static_cast<uint32_t>(paragraph.size()), chp({{W5ChpLines, W5ChpHidden, 1}}), false}, {7, {}, true}};
  Bytes b = d.bytes();
  writeBytes(path, std::string(b.begin(), b.end()));
}

// A directory of its own per case, also the current one: the secret lies beside the document's
// directory, where a name with parents, an absolute name and the current directory would find it.
struct NamedFiles {
  std::string dir = TEST_F_TempDir();
  std::string documents = dir + "/doc/";
  std::string pictures = dir + "/pics/";
  WorkingDirectory here{dir};
  NamedFiles() {
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(pictures);
    writeBytes(dir + "/secret.wmf", secretMetafile);
    writeBytes(documents + "good.wmf", goodMetafile);
    writeBytes(documents + "notwmf.wmf", "plain text, no metafile");
    writeBytes(documents + "fig.eps", "%!PS-Adobe-3.0 EPSF-3.0\n");
    writeBytes(pictures + "good.wmf", pathMetafile);
    std::filesystem::create_symlink(dir + "/secret.wmf", documents + "link.wmf");
    std::filesystem::create_symlink(documents + "good.wmf", documents + "inlink.wmf");
  }
  ~NamedFiles() {
    std::filesystem::current_path(here.previous);
    std::filesystem::remove_all(dir);
  }
  // Converts the document with the front and back end; the output and the messages.
  std::pair<std::string, std::string> convert(const std::string& frontEnd, const std::string& source,
                                              const std::string& backEnd, const std::string& output, bool imagePath) {
    CdaRun run{frontEnd, backEnd, documents + source, dir + "/" + output, {}};
    if (imagePath) run.options = {"ImagePath " + pictures};
    std::string boxes;
    EXPECT_EQ(converted(run, &boxes), ConvNormal);
    return {TEST_F_ReadFile(run.output), boxes};
  }
  // The converters show their message boxes on standard error, which is caught into boxes.
  static CdaStatus converted(const CdaRun& run, std::string* boxes) {
    setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
    FILE* caught = std::tmpfile();
    std::fflush(stderr);
    int saved = dup(2);
    dup2(fileno(caught), 2);
    std::string error;
    unsigned long before = CDA_F_LiveBlocks();
    CdaStatus status = CDA_F_Convert(run, &error);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    EXPECT_EQ(error, "");
    std::rewind(caught);
    boxes->clear();
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, caught)) > 0;) boxes->append(buffer, n);
    std::fclose(caught);
    return status;
  }
};

struct NamedCase {
  const char* what;
  const char* named;     // the name the picture paragraph gives; "@" stands for the case's directory
  bool imagePath;        // ImagePath names the pictures' directory
  const std::string* embedded;  // the metafile written into the RTF file, or null: left out
  const char* message;   // a message given, "@D" and "@P" standing for the documents' and the pictures' directory
};

const std::string secretHex = hexOf(secretMetafile);

// what, the name in the picture paragraph, ImagePath, metafile embedded, message
const NamedCase namedCases[] = {
    {"a file in the document's directory", "good.wmf", false, &goodMetafile, ""},
    {"a link that stays in the directory", "inlink.wmf", false, &goodMetafile, ""},
    {"ImagePath before the document's directory", "good.wmf", true, &pathMetafile, ""},
    // this embedded the file of the current directory
    {"a name only the current directory has", "secret.wmf", false, nullptr,
     "KIMX: ZENT:E:IMGNOTCONV, unable to convert image file \"@Dsecret.wmf\"."},
    {"a name with parents", "..\\secret.wmf", false, nullptr,
     "KIMX: ZENT:E:IMGNOTCONV, unable to convert image file \"@Dsecret.wmf\"."},
    {"a DOS path with parents", "C:\\WINDOWS\\..\\..\\secret.wmf", false, nullptr,
     "KIMX: ZENT:E:IMGNOTCONV, unable to convert image file \"@Dsecret.wmf\"."},
    {"an absolute name", "@/secret.wmf", false, nullptr,
     "KIMX: ZENT:E:IMGNOTCONV, unable to convert image file \"@Dsecret.wmf\"."},
    {"ImagePath without the file", "secret.wmf", true, nullptr,
     "KIMX: ZENT:E:IMGNOTCONV, unable to convert image file \"@Psecret.wmf\"."},
    {"a link that leaves the directory", "link.wmf", false, nullptr,
     "SEPVEN: ZENT:W:IMGOUTSIDE, Picture \"link.wmf\" left out: its file is a link that leaves the directory it is "
     "looked up in"},
    {"a file that is no metafile", "notwmf.wmf", false, nullptr,
     "KIMX: ZENT:E:IMGNOTCONV, unable to convert image file \"@Dnotwmf.wmf\"."},
};

std::string placed(std::string text, const NamedFiles& files) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@D", files.documents}, {"@P", files.pictures},
                                    {"@", files.dir}})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
  return text;
}

TEST(NamedPictures, OnlyTheDocumentsOwnDirectoryAndRightBytesReachTheRtfFile) {
  for (const NamedCase& c : namedCases) {
    SCOPED_TRACE(c.what);
    NamedFiles files;
    writeWordPicture(files.documents + "doc.w5", placed(c.named, files), "WMF");
    auto [rtf, messages] = files.convert("SEPVEN", "doc.w5", "KIMX", "out.rtf", c.imagePath);
    EXPECT_EQ(rtf.find(secretHex), std::string::npos) << rtf;
    if (c.embedded) {
      EXPECT_NE(rtf.find("{\\pict\\wmetafile8"), std::string::npos) << messages;
      EXPECT_NE(rtf.find(hexOf(*c.embedded)), std::string::npos) << messages;
    } else {
      EXPECT_EQ(rtf.find("\\pict"), std::string::npos) << rtf;
    }
    EXPECT_NE(messages.find(placed(c.message, files)), std::string::npos) << messages;
    EXPECT_NE(rtf.find("After"), std::string::npos);
  }
}

// The Word 5 writer names a picture in the target's format where it is, and reports one it cannot
// convert, as the WordPerfect writer does.
TEST(NamedPictures, TheWordWriterReportsAPictureItLeavesOut) {
  struct Case {
    const char* what;
    const char* named;
    const char* format;
    const char* paragraph;  // the picture paragraph written, or null
    const char* message;    // given; "@D" the documents' directory
  };
  const Case cases[] = {
      {"an EPS file", "fig.eps", "EPS", ".Z.fig.eps;", ""},
      // this left the picture out without a word
      {"a metafile", "good.wmf", "WMF", nullptr,
       "SEPMOX: ZENT:W:PICTURELEFTOUT, Picture \"@Dgood.wmf\" left out: the Word 5 file is written without it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NamedFiles files;
    writeWordPicture(files.documents + "doc.w5", c.named, c.format);
    auto [w5, messages] = files.convert("SEPVEN", "doc.w5", "SEPMOX", "out.w5", false);
    if (c.paragraph) {
      EXPECT_NE(w5.find(c.paragraph), std::string::npos) << messages;
    } else {
      EXPECT_EQ(w5.find(".Z."), std::string::npos);
    }
    EXPECT_NE(messages.find(placed(c.message, files)), std::string::npos) << messages;
    // A file the writer did not make is not said to be made.
    EXPECT_EQ(messages.find("created"), std::string::npos) << messages;
  }
}

// An included picture is looked up where the document lies; a writer that only refers to it says
// nothing of a file made.
TEST(NamedPictures, AnIncludedPictureIsReferredToWhereTheDocumentLies) {
  struct Case {
    const char* backEnd;
    const char* output;
    const char* named;  // how the written file names the picture; "@D" the documents' directory
  };
  const Case cases[] = {
      // this wrote "../secret.ps" and said "EPS graphic file "../secret.ps" created."
      {"KIMX", "out.rtf", "{\\*\\fldinst  import @Dsecret.ps}"},
      {"SEPMOX", "out.w5", ".Z.secret.ps;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backEnd);
    NamedFiles files;
    writeBytes(files.dir + "/secret.ps", "%!PS-Adobe-3.0 EPSF-3.0\n");
    writeBytes(files.documents + "doc.rtf",
               "{\\rtf1\\ansi {\\field{\\*\\fldinst INCLUDEPICTURE ../secret.ps}{\\fldrslt}}After\\par}");
    auto [written, messages] = files.convert("KIVN", "doc.rtf", c.backEnd, c.output, false);
    EXPECT_NE(written.find(placed(c.named, files)), std::string::npos) << written;
    EXPECT_EQ(messages.find("created"), std::string::npos) << messages;
    EXPECT_EQ(written.find("../secret.ps"), std::string::npos);
  }
}

// Without ImagePath the reader's picture goes to the current directory; the front end refers to the file
// made there, not to a file of that name beside the document.
TEST(NamedPictures, APictureTheReaderMadeIsReferredToAsMade) {
  NamedFiles files;
  writeBytes(files.documents + "pic.rtf", "{\\rtf1\\ansi Before " + picture() + " After\\par}");
  writeBytes(files.documents + "pic000.wmf", secretMetafile);
  auto [rtf, messages] = files.convert("KIVN", "pic.rtf", "KIMX", "out.rtf", false);
  EXPECT_NE(rtf.find(metafileHex), std::string::npos) << messages;
  EXPECT_EQ(rtf.find(secretHex), std::string::npos);
  EXPECT_NE(messages.find("WMF image file \"pic000.wmf\" created."), std::string::npos) << messages;
  EXPECT_EQ(TEST_F_ReadFile(files.dir + "/pic000.wmf").size(), sizeof metafileHex / 2);
}

// ---- Files a conversion makes ----

// RTF documents whose names share their first five characters, each with pictures of its own bytes.
std::string ownPictures(int document) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}Text ";
  for (int i = 0; i < 3; ++i) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0100090000%02x%02x", document, i);
    rtf += std::string("{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 ") + hex + "}";
  }
  return rtf + "\\par}";
}

std::string ownHex(int document, int picture) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "0100090000%02x%02x", document, picture);
  return hex;
}

// The picture files of a directory and their bytes.
std::map<std::string, std::string> pictureFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".wmf")
      files[entry.path().filename().string()] = TEST_F_ReadFile(entry.path().string());
  return files;
}

TEST(PicturesThroughTheKernel, ParallelConversionsEachEmbedTheirOwnPictures) {
  enum : int { Documents = 8 };
  struct Scratch {
    std::string dir = TEST_F_TempDir();
    ~Scratch() { std::filesystem::remove_all(dir); }
  } scratch;
  const std::string& dir = scratch.dir;
  std::string commands;
  for (int d = 0; d < Documents; ++d) {
    std::string name = "report" + std::string(1, static_cast<char>('A' + d));
    writeBytes(dir + "/" + name + ".rtf", ownPictures(d));
    // Each conversion in the background, its exit status kept beside it.
    commands += "( \"" + std::string(VANDRX_LIBRARY_DIR) + "/cdaconv\" " + name + ".rtf " + name + ".out.rtf >" + name +
                ".log 2>&1; echo $? >" + name + ".status ) & ";
  }
  std::map<std::string, std::string> first;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first run" : "second run");
    ASSERT_EQ(std::system(("cd \"" + dir + "\" || exit 1; " + commands + "wait").c_str()), 0);
    for (int d = 0; d < Documents; ++d) {
      std::string name = dir + "/report" + std::string(1, static_cast<char>('A' + d));
      EXPECT_EQ(TEST_F_ReadFile(name + ".status"), "0\n") << TEST_F_ReadFile(name + ".log");
      std::string rtf = TEST_F_ReadFile(name + ".out.rtf");
      // this gave six of eight outputs another document's picture, all with exit 0
      for (int p = 0; p < 3; ++p) EXPECT_NE(rtf.find(ownHex(d, p)), std::string::npos) << name << " picture " << p;
      for (int other = 0; other < Documents; ++other) {
        if (other == d) continue;
        EXPECT_EQ(rtf.find(ownHex(other, 0).substr(0, 12)), std::string::npos) << name;
      }
    }
    std::map<std::string, std::string> files = pictureFiles(dir);
    EXPECT_EQ(files.size(), static_cast<size_t>((round + 1) * Documents * 3));
    // The second run makes files of its own and leaves those of the first as they were.
    for (const auto& [file, bytes] : first) EXPECT_EQ(files[file], bytes) << file;
    if (round == 0) first = files;
  }
}

}  // namespace

