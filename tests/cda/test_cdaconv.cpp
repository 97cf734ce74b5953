// Tests of the cdaconv command line: help, usage errors, format choice and missing converters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/message_recorder.h"
#include "tools/cdaconv.h"

namespace {

struct Result {
  int exitStatus;
  std::string out;
  std::string err;
};

static std::string readAll(FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

static Result run(std::vector<std::string> args) {
  args.insert(args.begin(), "cdaconv");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  int status = CDACONV_F_Main(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, readAll(out), readAll(err)};
}

static std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Points the kernel at an empty directory, so that no converter can be found whatever is built.
struct NoConverters {
  std::string saved;
  bool hadValue;
  explicit NoConverters(const std::string& dir) {
    const char* old = std::getenv("CDA_LIBRARY_PATH");
    hadValue = old != nullptr;
    if (old) saved = old;
    setenv("CDA_LIBRARY_PATH", dir.c_str(), 1);
  }
  ~NoConverters() {
    if (hadValue)
      setenv("CDA_LIBRARY_PATH", saved.c_str(), 1);
    else
      unsetenv("CDA_LIBRARY_PATH");
  }
};

TEST(Cdaconv, HelpAndVersion) {
  Result help = run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.out.rfind("usage: cdaconv [-f FORMAT] [-t FORMAT] [-O \"OPTION TEXT\"]... INPUT OUTPUT\n", 0), 0u);
  EXPECT_NE(help.out.find("cdaconv --ddif INPUT\n"), std::string::npos);
  EXPECT_EQ(help.err, "");
  Result version = run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "cdaconv 1.0\n");
}

TEST(Cdaconv, UsageErrorsGiveOneLineAndStatus2) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* line;
  };
  const Row rows[] = {
      {"no arguments", {}, "cdaconv: missing INPUT (see cdaconv --help)\n"},
      {"no output", {"in.rtf"}, "cdaconv: missing OUTPUT (see cdaconv --help)\n"},
      {"dump without input", {"--ddif"}, "cdaconv: missing INPUT (see cdaconv --help)\n"},
      {"option without value", {"a.rtf", "b.wp", "-f"}, "cdaconv: missing argument after -f (see cdaconv --help)\n"},
      {"unknown input format", {"-f", "Word6", "a", "b"}, "cdaconv: unknown format name Word6 (see cdaconv --help)\n"},
      {"unknown output format", {"-t", "doc", "a", "b"}, "cdaconv: unknown format name doc (see cdaconv --help)\n"},
      {"unknown option", {"-x", "a", "b"}, "cdaconv: unknown option -x (see cdaconv --help)\n"},
      {"too many files", {"a", "b", "c"}, "cdaconv: unexpected argument c (see cdaconv --help)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result r = run(row.args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, row.line);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Cdaconv, FormatsComeFromNamesBytesAndExtensions) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  NoConverters none(dir);
  std::string wp = writeFile(dir, "a.doc", std::string("\xFFWPC\x10\0\0\0", 8));
  std::string rtf = writeFile(dir, "b.txt", "{\\rtf1\\ansi hello}");
  std::string word5 = writeFile(dir, "c.dat", std::string("\x31\xBE\0\0\0\xAB\0\0", 8));
  std::string plain = writeFile(dir, "d.txt", "just text");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    std::string said;
  };
  const Row rows[] = {
      {"WordPerfect by its bytes", {wp, dir + "/out.rtf"}, 1, "cannot load libTALVEN.so from " + dir},
      {"RTF by its bytes", {rtf, dir + "/out.wp"}, 1, "cannot load libKIVN.so from " + dir},
      {"Word 5 by its bytes", {word5, dir + "/out.rtf"}, 1, "cannot load libSEPVEN.so from " + dir},
      {"input format named in any case", {"-f", "word5", plain, dir + "/o.rtf"}, 1, "cannot load libSEPVEN.so"},
      {"dump names the front end", {"--ddif", rtf}, 1, "cannot load libKIVN.so"},
      {"unrecognised bytes", {plain, dir + "/o.rtf"}, 2, "cannot tell the format of " + plain + "; give it with -f"},
      {"unknown extension", {rtf, dir + "/o.doc"}, 2, "cannot tell the output format of " + dir + "/o.doc"},
      {"missing input", {dir + "/none.rtf", dir + "/o.wp"}, 1, "cannot open " + dir + "/none.rtf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result r = run(row.args);
    EXPECT_EQ(r.exitStatus, row.exitStatus);
    EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
  std::filesystem::remove_all(dir);
}

// Points the kernel at the built converters while it lives.
struct BuiltConverters {
  std::string saved;
  bool hadValue;
  BuiltConverters() {
    const char* old = std::getenv("CDA_LIBRARY_PATH");
    hadValue = old != nullptr;
    if (old) saved = old;
    setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  }
  ~BuiltConverters() {
    if (hadValue)
      setenv("CDA_LIBRARY_PATH", saved.c_str(), 1);
    else
      unsetenv("CDA_LIBRARY_PATH");
  }
};

// Collects what is written to standard error while it lives: the converters' message boxes go there.
struct StandardError {
  FILE* sink = std::tmpfile();
  int saved = -1;
  StandardError() {
    std::fflush(stderr);
    saved = dup(2);
    dup2(fileno(sink), 2);
  }
  std::string text() {
    std::fflush(stderr);
    std::string all;
    std::rewind(sink);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) all.append(buffer, n);
    return all;
  }
  ~StandardError() {
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);
  }
};

// Enters a directory while it lives.
struct WorkingDirectory {
  std::filesystem::path previous = std::filesystem::current_path();
  explicit WorkingDirectory(const std::string& dir) { std::filesystem::current_path(dir); }
  ~WorkingDirectory() { std::filesystem::current_path(previous); }
};

// Unix names are the user's names, whatever marks of other syntaxes they hold: each file converts
// itself, not a file whose name a VMS reading of it makes up.
TEST(Cdaconv, UnixNamesWithMarksOfOtherSyntaxes) {
  std::string sample = TEST_F_ReadFile(std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp");
  ASSERT_FALSE(sample.empty());
  // A decoy that would be read in place of the named file: a WordPerfect prefix and nothing more.
  const std::string decoy("\xFFWPC\x10\0\0\0", 8);
  std::string top = TEST_F_TempDir();
  ASSERT_FALSE(top.empty());
  BuiltConverters converters;
  struct Row {
    const char* name;
    const char* directory;  // below the temporary directory, where the run starts
    const char* file;       // the document, in that directory
    const char* decoyFile;  // what the old reading opened instead, or null
    bool absolute;          // give the name with its directory
  };
  const Row rows[] = {
      // this converted ./v2.wp: "notes:" was read as a VMS device
      {"colon in the name", "one", "notes:v2.wp", "v2.wp", false},
      // this opened ./a.doc: ";b.wp" was read as a VMS version, and the default type added
      {"semicolon in the name", "two", "a;b.wp", "a.doc", false},
      // this ended with ConvFileError and no message: the name fitted no syntax of file names
      {"semicolon in an absolute name", "three", "a;b.wp", nullptr, true},
      // this ended with ConvFileError for every plain name: the directory fitted no syntax of file names
      {"colon in the current directory", "cur:dir", "doc.wp", nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string dir = top + "/" + row.directory;
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    std::string path = writeFile(dir, row.file, sample);
    if (row.decoyFile) writeFile(dir, row.decoyFile, decoy);
    WorkingDirectory here(dir);
    StandardError boxes;
    Result r = run({"--ddif", row.absolute ? path : row.file});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("\"A WordPerfect sample\""), std::string::npos) << r.out.substr(0, 400);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(boxes.text(), "");
  }
  std::filesystem::remove_all(top);
}

// A source name that cannot be opened, or not even made absolute, is said so by the front end.
TEST(Cdaconv, UnopenableSourceNamesAreReported) {
  BuiltConverters converters;
  std::string tooLong = "/" + std::string(1100, 'n') + ".wp";
  struct Row {
    const char* name;
    std::string input;
  };
  const Row rows[] = {
      // this ended with ConvFileError and no message
      {"missing file with a semicolon", "/nonexistent-vandrx/a;b.wp"},
      // this ended with ConvFileError and no message: the name could not be made absolute
      {"name past a component's length", tooLong},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StandardError boxes;
    Result r = run({"-f", "WORDP", "--ddif", row.input});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("(ConvFileError)"), std::string::npos) << r.err;
    std::string said = boxes.text();
    // A message box holds 255 characters: the long name is cut there.
    EXPECT_NE(said.find("Can't open Source-File: " + row.input.substr(0, 200)), std::string::npos) << said;
  }
}

}  // namespace
