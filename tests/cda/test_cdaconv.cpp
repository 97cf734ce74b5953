// Tests of the cdaconv command line: help, usage errors, format choice, missing converters, the names
// of the source and the destination, and the destination's replacement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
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
  // Each format with the extensions that pick it, the type its writer adds and the type its reader adds.
  const char* const said[] = {
      "WORDP   WordPerfect 5.0/5.1   .wp .wpd .wp5       .wp          .doc\n",
      "RTF     Rich Text Format      .rtf .rt            .rt          .rtf\n",
      "WORD5   Word 5 for DOS        .w5                 .w5          .txt\n",
      "Exit status: 0 converted; 1 the conversion failed",
      "2 a usage error",
      "KEY FORMAT_INPUT reaches the reader of that format only, FORMAT_OUTPUT its writer only",
      "Standard input and output are not read or written",
  };
  for (const char* text : said) EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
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
  const char* stdio =
      "cdaconv: standard input and output are not read or written: name a file in place of - (see cdaconv --help)\n";
  const Row rows[] = {
      {"no arguments", {}, "cdaconv: missing INPUT (see cdaconv --help)\n"},
      {"no output", {"in.rtf"}, "cdaconv: missing OUTPUT (see cdaconv --help)\n"},
      {"dump without input", {"--ddif"}, "cdaconv: missing INPUT (see cdaconv --help)\n"},
      {"option without value", {"a.rtf", "b.wp", "-f"}, "cdaconv: missing argument after -f (see cdaconv --help)\n"},
      {"unknown input format", {"-f", "Word6", "a", "b"}, "cdaconv: unknown format name Word6 (see cdaconv --help)\n"},
      {"unknown output format", {"-t", "doc", "a", "b"}, "cdaconv: unknown format name doc (see cdaconv --help)\n"},
      {"unknown option", {"-x", "a", "b"}, "cdaconv: unknown option -x (see cdaconv --help)\n"},
      {"too many files", {"a", "b", "c"}, "cdaconv: unexpected argument c (see cdaconv --help)\n"},
      // these read a file named "-" and wrote one named "-.rt"
      {"standard input", {"-", "b.rtf"}, stdio},
      {"standard output", {"-t", "RTF", "a", "-"}, stdio},
      {"dump of standard input", {"--ddif", "-"}, stdio},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result r = run(row.args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, row.line);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists("-.rt"));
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

// Only a regular file is read: each of these kept cdaconv or the reader waiting, for a writer to the
// FIFO or for the end of an endless device.
TEST(Cdaconv, SourcesThatAreNoRegularFilesAreRefused) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  BuiltConverters converters;
  std::string pipe = dir + "/pipe", typed = dir + "/typed.doc", folder = dir + "/folder";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(typed.c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::string out = dir + "/out.rtf";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string refused;
  };
  const Row rows[] = {
      {"a FIFO", {pipe, out}, pipe},
      {"a FIFO with the format given", {"-f", "WORDP", pipe, out}, pipe},
      {"a FIFO the reader's type names", {"-f", "WORDP", dir + "/typed", out}, typed},
      {"a FIFO to dump", {"--ddif", pipe}, pipe},
      {"a directory", {"-f", "RTF", folder, out}, folder},
      {"a device", {"-f", "WORDP", "/dev/zero", out}, "/dev/zero"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result r = run(row.args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "cdaconv: " + row.refused + " is not a regular file (see cdaconv --help)\n");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  std::filesystem::remove_all(dir);
}

// A name that names a file is read as given; the reader's type is tried only for a name that names
// nothing.
TEST(Cdaconv, SourceNamesAreTakenAsGiven) {
  std::string sample = TEST_F_ReadFile(std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp");
  ASSERT_FALSE(sample.empty());
  const std::string decoy("\xFFWPC\x10\0\0\0", 8);  // a WordPerfect prefix and nothing more
  std::string top = TEST_F_TempDir();
  ASSERT_FALSE(top.empty());
  BuiltConverters converters;
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const std::string*>> files;
    std::vector<std::string> args;
    int exitStatus;
    const char* said;  // on standard error, or null
  };
  const Row rows[] = {
      // this read report.doc, the reader's type added to a name that named a file
      {"a name without a type that names a file", {{"report", &sample}, {"report.doc", &decoy}},
       {"--ddif", "report"}, 0, nullptr},
      {"a name that names nothing gets the reader's type", {{"report.doc", &sample}},
       {"-f", "WORDP", "--ddif", "report"}, 0, nullptr},
      {"without the format there are no bytes to tell it", {{"report.doc", &sample}},
       {"--ddif", "report"}, 1, "cdaconv: cannot open report"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string dir = top + "/" + std::to_string(&row - rows);
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    for (const auto& [name, bytes] : row.files) writeFile(dir, name, *bytes);
    WorkingDirectory here(dir);
    StandardError boxes;
    Result r = run(row.args);
    EXPECT_EQ(r.exitStatus, row.exitStatus) << r.err << boxes.text();
    if (row.exitStatus == 0) {
      EXPECT_NE(r.out.find("\"A WordPerfect sample\""), std::string::npos) << r.out.substr(0, 400);
      EXPECT_EQ(boxes.text(), "");
    }
    if (row.said) {
      EXPECT_EQ(r.err.rfind(row.said, 0), 0u) << r.err;
    }
  }
  std::filesystem::remove_all(top);
}

// cdaconv run in a directory by a child process whose files may not grow past limit bytes; a write
// past it fails with EFBIG rather than killing the child, as SIGXFSZ is ignored. What the child says
// on standard error goes to *said.
static int runLimited(const std::string& dir, std::vector<std::string> args, rlim_t limit, std::string* said) {
  args.insert(args.begin(), "cdaconv");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  int channel[2];
  if (pipe(channel) != 0) return -1;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size{limit, limit};
    if (chdir(dir.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(99);
    dup2(channel[1], 2);
    FILE* err = fdopen(channel[1], "w");
    FILE* out = std::fopen("/dev/null", "w");
    int status = CDACONV_F_Main(static_cast<int>(argv.size()), argv.data(), out, err);
    std::fflush(nullptr);
    _exit(status);
  }
  close(channel[1]);
  char buffer[512];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0) said->append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An RTF document of so many paragraphs that the Word 5 writer's page numbers cannot reach them all.
static std::string tooLongForWord5() {
  const int paragraphs = 66000;
  std::string text = "{\\rtf1\\ansi ";
  for (int i = 0; i < paragraphs; ++i) text += "a\\par ";
  return text + "}";
}

// The destination is replaced only by a whole document. Each of these wrote over the old file at once:
// a write that failed part way left a partial file, the Word 5 writer's refusal an empty one, and a
// conversion onto itself under a size limit lost the only copy of the document.
TEST(Cdaconv, TheOldDestinationIsReplacedOnlyByAWholeConversion) {
  std::string sample = TEST_F_ReadFile(std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp");
  ASSERT_FALSE(sample.empty());
  const std::string only = "{\\rtf1\\ansi The only copy of this text.\\par}";
  const std::string tooLong = tooLongForWord5();
  const std::string oldBytes("an old destination\0\xFF\r\n", 22);
  std::string top = TEST_F_TempDir();
  ASSERT_FALSE(top.empty());
  BuiltConverters converters;
  const rlim_t small = 256;  // bytes: less than any document the writers make
  struct Row {
    const char* name;
    const char* source;       // in the case's directory: sample.wp, only.rtf or long.rtf
    const char* output;       // the destination named, in the case's directory
    const char* old;          // the file in the destination's place before the run, or null; may be the source
    bool throughLink;         // output is a symbolic link to old
    rlim_t limit;             // 0: none
    int exitStatus;
    bool replaced;
    const char* word;         // a word of the new document
  };
  const Row rows[] = {
      {"a write that fails part way", "sample.wp", "out.rtf", "out.rtf", false, small, 1, false, nullptr},
      {"a write that fails through a link", "sample.wp", "out.rtf", "real/kept.rtf", true, small, 1, false, nullptr},
      {"a write onto the source that fails", "only.rtf", "only.rtf", "only.rtf", false, small, 1, false, nullptr},
      {"the Word 5 writer's refusal", "long.rtf", "out.w5", "out.w5", false, 0, 1, false, nullptr},
      {"a conversion onto the source", "only.rtf", "only.rtf", "only.rtf", false, 0, 0, true, "only copy"},
      {"a replaced file keeps its permission bits", "sample.wp", "out.rtf", "out.rtf", false, 0, 0, true, "WordPerfect"},
      {"a link keeps pointing to the replaced file", "sample.wp", "out.rtf", "real/kept.rtf", true, 0, 0, true, "WordPerfect"},
      {"a new destination", "sample.wp", "out.w5", nullptr, false, 0, 0, true, "WordPerfect"},
  };
  const std::map<std::string, const std::string*> sources = {
      {"sample.wp", &sample}, {"only.rtf", &only}, {"long.rtf", &tooLong}};
  mode_t mask = umask(022);
  umask(mask);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string dir = top + "/" + std::to_string(&row - rows);
    ASSERT_TRUE(std::filesystem::create_directories(dir + "/real"));
    writeFile(dir, row.source, *sources.at(row.source));
    std::string old = row.old ? dir + "/" + row.old : "";
    std::string before = old.empty() ? "" : old == dir + "/" + row.source ? TEST_F_ReadFile(old) : oldBytes;
    if (!old.empty()) {
      writeFile(dir, row.old, before);
      ASSERT_EQ(chmod(old.c_str(), 0604), 0);
    }
    if (row.throughLink) std::filesystem::create_symlink(row.old, dir + "/" + row.output);
    std::vector<std::string> expected = TEST_F_Entries(dir);
    std::string output = dir + "/" + row.output;
    if (!std::filesystem::exists(output) && row.replaced) expected.push_back(row.output);
    std::sort(expected.begin(), expected.end());

    int exitStatus;
    std::string said;
    if (row.limit) {
      exitStatus = runLimited(dir, {row.source, row.output}, row.limit, &said);
      EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    } else {
      WorkingDirectory here(dir);
      StandardError boxes;
      Result r = run({row.source, row.output});
      exitStatus = r.exitStatus;
      said = r.err + boxes.text();
    }
    EXPECT_EQ(exitStatus, row.exitStatus) << said;
    if (row.exitStatus != 0) {
      EXPECT_NE(said.find("(ConvWriteFailed)"), std::string::npos) << said;
    }
    std::string kept = old.empty() ? output : old;
    std::string after = TEST_F_ReadFile(kept);
    if (row.replaced) {
      EXPECT_NE(after, before);
      EXPECT_NE(after.find(row.word), std::string::npos) << after.substr(0, 400);
      EXPECT_EQ(TEST_F_Permissions(kept), old.empty() ? 0666u & ~mask : 0604u);
    } else {
      EXPECT_EQ(after, before) << "the old file, byte for byte";
      EXPECT_EQ(TEST_F_Permissions(kept), 0604u);
    }
    EXPECT_EQ(std::filesystem::is_symlink(output), row.throughLink);
    EXPECT_EQ(TEST_F_Entries(dir), expected) << "no temporary file is left";
  }
  std::filesystem::remove_all(top);
}

// The writer's type goes to a destination without one, and ".rt", the RTF writer's own, picks RTF; a
// device is written as named (this wrote "/dev/null.rt").
TEST(Cdaconv, DestinationNamesAndTypes) {
  std::string sample = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";
  std::string top = TEST_F_TempDir();
  ASSERT_FALSE(top.empty());
  BuiltConverters converters;
  struct Row {
    const char* name;
    std::vector<std::string> args;  // the source is put in front
    const char* written;            // in the case's directory, or null
  };
  const Row rows[] = {
      {"a name without a type", {"-t", "RTF", "out"}, "out.rt"},
      {"the RTF writer's type", {"out.rt"}, "out.rt"},
      {"a device", {"-t", "RTF", "/dev/null"}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string dir = top + "/" + std::to_string(&row - rows);
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    WorkingDirectory here(dir);
    StandardError boxes;
    std::vector<std::string> args = row.args;
    args.insert(args.end() - 1, sample);
    Result r = run(args);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> expected;
    if (row.written) expected.push_back(row.written);
    EXPECT_EQ(TEST_F_Entries(dir), expected);
    if (row.written) {
      EXPECT_EQ(TEST_F_ReadFile(dir + "/" + row.written).rfind("{\\rtf1", 0), 0u);
    }
  }
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null is still the device";
  EXPECT_FALSE(std::filesystem::exists("/dev/null.rt"));
  std::filesystem::remove_all(top);
}

}  // namespace
