// Tests of file file specs: classes, components, composition, absolute names, derived names, opening.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "allg/cbo.h"
#include "allg/csi.h"
#include "platform/cda/cda.h"

namespace {

std::string cwdSlash() {
  char buf[CsiSpecSize];
  EXPECT_NE(getcwd(buf, sizeof buf), nullptr);
  std::string d = buf;
  if (d.back() != '/') d += '/';
  return d;
}

std::string makeTempDir() {
  std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/csifileXXXXXX";
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return pattern;
}

struct ParseCase {
  const char* what;
  const char* spec;
  int16_t syntax;  // class of the classification
  int16_t parsed;  // class of the parse
  const char* node;
  const char* device;
  const char* directory;
  const char* name;
  const char* type;
  const char* version;
};

// what                         spec                              syn parsed node       device   directory      name          type     version
const ParseCase parseCases[] = {
    {"plain name and type", "report.doc", 0, 0, "", "", "", "report", ".doc", ""},
    {"plain without type", "readme", 0, 0, "", "", "", "readme", "", ""},
    {"plain with two dots", "a.b.c", 0, 4, "", "", "", "a.b", ".c", ""},
    {"plain with leading dot", ".profile", 0, 4, "", "", "", ".profile", "", ""},
    {"DOS drive and directory", "c:\\a\\b.doc", 1, 1, "", "c:", "\\a\\", "b", ".doc", ""},
    {"DOS node", "\\\\srv\\pub\\x.txt", 1, 1, "\\\\srv", "", "\\pub\\", "x", ".txt", ""},
    {"DOS parent directory", "..\\pics\\p.tif", 1, 1, "", "", "..\\pics\\", "p", ".tif", ""},
    {"DOS current directory", ".\\p.tif", 1, 1, "", "", ".\\", "p", ".tif", ""},
    {"DOS name of 9 characters", "a\\abcdefghi.txt", 1, 8, "", "", "", "", "", ""},
    {"DOS type of 4 characters", "a\\b.tiff", 1, 8, "", "", "", "", "", ""},
    {"DOS second dot in a name", "a\\b.c.d", 1, 8, "", "", "", "", "", ""},
    {"DOS three dots", "...\\a", 1, 8, "", "", "", "", "", ""},
    {"DOS second colon", "c:\\a:b", 1, 8, "", "", "", "", "", ""},
    {"DOS backslash before colon", "x\\c:a", 1, 8, "", "", "", "", "", ""},
    {"VMS full", "node::dka0:[usr.pic]a.img;3", 2, 2, "node::", "dka0:", "[usr.pic]", "a", ".img", ";3"},
    {"VMS relative parent", "[-.x]f.t", 2, 2, "", "", "[-.x]", "f", ".t", ""},
    {"VMS angle brackets", "dev:<a>f", 2, 2, "", "dev:", "<a>", "f", "", ""},
    {"VMS unclosed directory", "dev:[a.b", 2, 8, "", "", "", "", "", ""},
    {"VMS bracket in the name", "[a]b]c", 2, 8, "", "", "", "", "", ""},
    {"drive letter", "X:abc.txt", 3, 3, "", "X:", "", "abc", ".txt", ""},
    {"drive letter, name of 9", "X:abcdefghi.txt", 3, 2, "", "X:", "", "abcdefghi", ".txt", ""},
    {"drive letter, type of 4", "X:a.tiff", 3, 2, "", "X:", "", "a", ".tiff", ""},
    {"Unix absolute", "/tmp/a/b.png", 4, 4, "", "", "/tmp/a/", "b", ".png", ""},
    {"Unix node", "//host/a/b", 4, 4, "//host", "", "/a/", "b", "", ""},
    {"Unix relative, last dot types", "../x/y.tar.gz", 4, 4, "", "", "../x/", "y.tar", ".gz", ""},
    {"Unix dots only", "a/..", 4, 4, "", "", "a/", "..", "", ""},
    {"error: backslash after slash", "a/b\\c", 8, 8, "", "", "", "", "", ""},
    {"error: leading colon", ":abc", 8, 8, "", "", "", "", "", ""},
    {"error: slash after drive", "c:/x", 8, 8, "", "", "", "", "", ""},
    {"error: slash after backslash", "a\\b/c", 8, 8, "", "", "", "", "", ""},
    {"error: colon in a Unix path", "/a/b:c", 8, 8, "", "", "", "", "", ""},
};

TEST(CsiFileSpec, ClassesAndComponents) {
  for (const ParseCase& c : parseCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CSI_F_SpecSyntax(c.spec), c.syntax);
    char node[CsiPartSize], device[CsiPartSize], dir[CsiPartSize], name[CsiPartSize], type[CsiPartSize],
        version[CsiPartSize];
    EXPECT_EQ(CSI_F_ParseFileSpec(c.spec, node, device, dir, name, type, version), c.parsed);
    EXPECT_STREQ(node, c.node);
    EXPECT_STREQ(device, c.device);
    EXPECT_STREQ(dir, c.directory);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(type, c.type);
    EXPECT_STREQ(version, c.version);
  }
}

// Each parser can be called for its own class, whatever the text would classify as.
TEST(CsiFileSpec, ParsersByExplicitClass) {
  CsiSpecParts p;
  EXPECT_EQ(CSI_F_ParseDosSpec("a\\b.c", &p), CsiDosSpec);
  EXPECT_STREQ(p.directory, "a\\");
  EXPECT_EQ(CSI_F_ParseVmsSpec("d:[x]y.z;2", &p), CsiVmsSpec);
  EXPECT_STREQ(p.version, ";2");
  EXPECT_EQ(CSI_F_ParseDriveSpec("q:n.t", &p), CsiDriveSpec);
  EXPECT_STREQ(p.device, "q:");
  EXPECT_EQ(CSI_F_ParseUnixSpec("/u/v.w", &p), CsiUnixSpec);
  EXPECT_STREQ(p.directory, "/u/");
  EXPECT_EQ(CSI_F_ParsePlainSpec("n.t", &p), CsiPlainSpec);
  EXPECT_STREQ(p.type, ".t");
  EXPECT_EQ(CSI_F_ParseDriveSpec("nodrive", &p), CsiSpecError);
}

TEST(CsiFileSpec, OverlongInputIsNoSpecification) {
  std::string longName = "/" + std::string(CsiPartSize + 10, 'a');
  std::string longDir = "/" + std::string(CsiPartSize + 10, 'd') + "/x";
  std::string longSpec(CsiSpecSize + 10, 'z');
  std::string longVms = "dev:[" + std::string(CsiPartSize, 'v') + "]x";
  std::string longDos = "c:\\" + std::string(3000, 'a');
  for (const std::string* s : {&longName, &longDir, &longSpec, &longVms, &longDos}) {
    CsiSpecParts p;
    EXPECT_EQ(CSI_F_ParseParts(s->c_str(), &p), CsiSpecError);
    EXPECT_STREQ(p.name, "");
    char out[CsiSpecSize];
    // Conversion keeps a text it cannot parse, cut to the buffer.
    CSI_F_ConvertFileSpec(out, s->c_str(), CsiUnixSpec);
    EXPECT_LT(std::strlen(out), static_cast<size_t>(CsiSpecSize));
    char name[CsiPartSize], e[CsiPartSize];
    EXPECT_EQ(CSI_F_SplitFileSpec(s->c_str(), e, e, e, name, e, e), CsiSpecError);
    EXPECT_EQ(std::strlen(name), static_cast<size_t>(std::min<size_t>(s->size(), CsiPartSize - 1)));
  }
  EXPECT_EQ(CSI_F_SpecSyntax(longSpec.c_str()), CsiSpecError);
}

TEST(CsiFileSpec, SplitKeepsAnUnparsableSpecAsName) {
  char n[CsiPartSize], d[CsiPartSize], dir[CsiPartSize], name[CsiPartSize], t[CsiPartSize], v[CsiPartSize];
  EXPECT_EQ(CSI_F_SplitFileSpec("c:/x", n, d, dir, name, t, v), CsiSpecError);
  EXPECT_STREQ(name, "c:/x");
  EXPECT_STREQ(dir, "");
}

struct ComposeCase {
  const char* what;
  const char* spec;
  int16_t target;
  const char* expected;
};

// what                          spec                           target  expected
const ComposeCase composeCases[] = {
    {"DOS to Unix drops the drive", "c:\\a\\b.doc", 4, "/a/b.doc"},
    {"DOS to VMS", "c:\\a\\b.doc", 2, "c:[a]b.doc"},
    {"DOS to drive", "c:\\a\\b.doc", 3, "c:b.doc"},
    {"DOS to plain", "c:\\a\\b.doc", 0, "b.doc"},
    {"DOS parent to Unix", "..\\x\\f.t", 4, "../x/f.t"},
    {"DOS node to Unix", "\\\\srv\\pub\\x.txt", 4, "//srv/pub/x.txt"},
    {"Unix to DOS", "/usr/pic/a.img", 1, "\\usr\\pic\\a.img"},
    {"Unix to VMS", "/usr/pic/a.img", 2, "[usr.pic]a.img"},
    {"Unix root to VMS", "/c", 2, "[000000]c"},
    {"Unix relative to VMS", "a/b/c", 2, "[.a.b]c"},
    {"Unix parent to VMS", "../x/y.png", 2, "[-.x]y.png"},
    {"Unix parent only to VMS", "../y", 2, "[-]y"},
    {"Unix node to DOS", "//host/a/b", 1, "\\\\host\\a\\b"},
    {"Unix node to VMS", "//host/a/b", 2, "host::[a]b"},
    {"Unix to plain", "/usr/pic/a.img", 0, "a.img"},
    {"Unix current dropped", "./a/./b", 4, "a/b"},
    {"VMS to Unix", "node::dka0:[usr.pic]a.img;3", 4, "//node/usr/pic/a.img"},
    {"VMS to itself", "node::dka0:[usr.pic]a.img;3", 2, "node::dka0:[usr.pic]a.img;3"},
    {"VMS relative to Unix", "[-.x]f.t", 4, "../x/f.t"},
    {"VMS relative to DOS", "[-.x]f.t", 1, "..\\x\\f.t"},
    {"VMS two parents", "[--.x]f", 4, "../../x/f"},
    {"VMS current to Unix", "[]a.b", 4, "./a.b"},
    {"VMS root to Unix", "[000000]a", 4, "/a"},
    {"VMS node without directory to Unix", "host::a.b", 4, "//host/a.b"},
    {"drive to DOS", "X:abc.txt", 1, "X:abc.txt"},
    {"drive to Unix", "X:abc.txt", 4, "abc.txt"},
    {"plain to every syntax", "a.b", 2, "a.b"},
    {"empty row writes only the name", "/d/a.b", 5, "a"},
};

TEST(CsiFileSpec, CompositionAcrossClasses) {
  for (const ComposeCase& c : composeCases) {
    SCOPED_TRACE(c.what);
    char out[CsiSpecSize];
    EXPECT_STREQ(CSI_F_ConvertFileSpec(out, c.spec, c.target), c.expected);
  }
}

TEST(CsiFileSpec, ComposeRefusesClassesOutsideTheTable) {
  char out[CsiSpecSize];
  EXPECT_EQ(CSI_F_ComposeFileSpec(out, "", "", "", "a", ".b", "", 0, 8), nullptr);
  EXPECT_EQ(CSI_F_ComposeFileSpec(out, "", "", "", "a", ".b", "", -1, 4), nullptr);
  EXPECT_STREQ(CSI_F_ComposeFileSpec(out, "", "", "/x/", "a", ".b", "", 4, 7), "a");
  // A result longer than a file spec buffer is refused rather than cut.
  std::string big(CsiPartSize - 1, 'n');
  EXPECT_EQ(CSI_F_ComposeFileSpec(out, big.c_str(), big.c_str(), big.c_str(), big.c_str(), big.c_str(),
                                  big.c_str(), 2, 2),
            nullptr);
}

TEST(CsiFileSpec, NativeSyntaxIsUnix) {
  char out[CsiSpecSize];
  EXPECT_STREQ(CSI_F_NativeFileSpec(out, "c:\\pic\\a.tif"), "/pic/a.tif");
  EXPECT_STREQ(CSI_F_NativeFileSpec(out, "dka0:[pic]a.tif;2"), "/pic/a.tif");
  EXPECT_STREQ(CSI_F_NativeFileSpec(out, "/already/native"), "/already/native");
}

TEST(CsiFileSpec, FullPath) {
  std::string cwd = cwdSlash();
  char out[CsiSpecSize];
  EXPECT_EQ(std::string(CSI_F_FullPath(out, "x/y.txt")), cwd + "x/y.txt");
  EXPECT_EQ(std::string(CSI_F_FullPath(out, "y.txt")), cwd + "y.txt");
  EXPECT_STREQ(CSI_F_FullPath(out, "/a/b"), "/a/b");
  EXPECT_STREQ(CSI_F_FullPath(out, "c:\\a\\b.doc"), "/a/b.doc");
  // A bracket without a VMS device is part of a Unix name; this once gave cwd + "sub/f.t", reading
  // the user's name as a relative VMS directory.
  EXPECT_EQ(std::string(CSI_F_FullPath(out, "[.sub]f.t")), cwd + "[.sub]f.t");
  // A name the parsers refuse is still a name of this system.
  EXPECT_EQ(std::string(CSI_F_FullPath(out, "a[1].png")), cwd + "a[1].png");
}

struct NativeCase {
  const char* what;
  const char* spec;
  int16_t documentClass;  // CSI_F_SpecSyntax: how a document's name with this text is read
  int16_t nativeClass;    // CSI_F_ParseNativeSpec: how the user's name is read
  const char* full;       // CSI_F_FullPath and CSI_F_BuildFileSpec; after the current directory unless "/..."
  const char* trace;      // the trace name derived from the full one, in the current directory
};

// Names that the user gives are Unix names unless they plainly have another syntax's form. Each
// fault row says what the name gave before.
// what                                spec                        doc  native full                      trace
const NativeCase nativeCases[] = {
    // this gave cwd + "v2.wp": "notes:" was taken for a VMS device, which Unix names drop
    {"colon in a name", "notes:v2.wp", 2, 4, "notes:v2.wp", "notes:v2.trc"},
    // this gave cwd + "a.doc": ";b.wp" was taken for a VMS version, and the default type was added
    {"semicolon in a name", "a;b.wp", 2, 4, "a;b.wp", "a;b.trc"},
    // this gave no name at all, so the conversion ended with ConvFileError and said nothing
    {"semicolon in an absolute name", "/x/a;b.wp", 8, 4, "/x/a;b.wp", "a;b.trc"},
    // this gave "/draft/ notes.txt": the brackets were taken for an absolute VMS directory
    {"brackets in a name", "[draft] notes.txt", 2, 4, "[draft] notes.txt", "[draft] notes.trc"},
    // this gave no name: a colon after a slash made the name fit no syntax
    {"backslash and colon after a slash", "/tmp/c:\\d.wp", 8, 4, "/tmp/c:\\d.wp", "c:\\d.trc"},
    // this gave no name: the DOS parser refuses a component past 8 characters
    {"DOS form past 8.3 is a Unix name", "c:\\Program Files\\a.wp", 1, 4, "c:\\Program Files\\a.wp",
     "c:\\Program Files\\a.trc"},
    {"drive letter and backslashes", "c:\\a\\b.doc", 1, 1, "/a/b.doc", "b.trc"},
    {"DOS node", "\\\\srv\\pub\\x.txt", 1, 1, "//srv/pub/x.txt", "x.trc"},
    {"VMS device and directory", "dka0:[a]b.c;4", 2, 2, "/a/b.c", "b.trc"},
    {"VMS node and directory", "node::[usr]a.img", 2, 2, "//node/usr/a.img", "a.trc"},
    {"VMS device without directory is a Unix name", "sys$disk:a.b", 2, 4, "sys$disk:a.b", "sys$disk:a.trc"},
    {"drive letter without backslash is a Unix name", "x:abc.txt", 3, 4, "x:abc.txt", "x:abc.trc"},
};

TEST(CsiFileSpec, NamesOfThisSystemAreNativeNames) {
  CnvContext* context = CBO_F_NewContext();
  unsigned long live = CDA_F_LiveBlocks();
  std::string cwd = cwdSlash();
  for (const NativeCase& c : nativeCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CSI_F_SpecSyntax(c.spec), c.documentClass);
    CsiSpecParts parts;
    EXPECT_EQ(CSI_F_ParseNativeSpec(c.spec, &parts), c.nativeClass);
    std::string full = c.full[0] == '/' ? c.full : cwd + c.full;
    char out[CsiSpecSize];
    const char* got = CSI_F_FullPath(out, c.spec);
    EXPECT_EQ(got ? std::string(got) : "(none)", full);
    char* built = CSI_F_BuildFileSpec(context, c.spec, ".doc", "", 0, 0, nullptr);
    EXPECT_EQ(built ? std::string(built) : "(none)", full);
    char* trace = built ? CSI_F_BuildFileSpec(context, built, ".trc", "", 1, 0, nullptr) : nullptr;
    EXPECT_EQ(trace ? std::string(trace) : "(none)", cwd + c.trace);
    if (built) CBO_F_Free(context, built, __FILE__, __LINE__);
    if (trace) CBO_F_Free(context, trace, __FILE__, __LINE__);
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
  CBO_F_FreeContext(context);
}

TEST(CsiFileSpec, ParseNativeSpecGivesTheComponentsOfItsClass) {
  CsiSpecParts p;
  EXPECT_EQ(CSI_F_ParseNativeSpec("notes:v2.wp", &p), CsiUnixSpec);
  EXPECT_STREQ(p.device, "");
  EXPECT_STREQ(p.name, "notes:v2");
  EXPECT_STREQ(p.type, ".wp");
  EXPECT_EQ(CSI_F_ParseNativeSpec("dka0:[pic]a.tif;2", &p), CsiVmsSpec);
  EXPECT_STREQ(p.directory, "[pic]");
  EXPECT_STREQ(p.version, ";2");
  // The form decides the class tried first; a name that breaks its rules is still a Unix name.
  EXPECT_EQ(CSI_F_NativeSpecSyntax("c:\\Program Files\\a.wp"), CsiDosSpec);
  EXPECT_EQ(CSI_F_ParseNativeSpec("c:\\Program Files\\a.wp", &p), CsiUnixSpec);
  EXPECT_EQ(CSI_F_NativeSpecSyntax("dev:[unclosed"), CsiVmsSpec);
  EXPECT_EQ(CSI_F_ParseNativeSpec("dev:[unclosed", &p), CsiUnixSpec);
  EXPECT_STREQ(p.name, "dev:[unclosed");
  std::string longName = "/" + std::string(CsiPartSize + 10, 'a');
  EXPECT_EQ(CSI_F_ParseNativeSpec(longName.c_str(), &p), CsiSpecError);
  EXPECT_EQ(CSI_F_NativeSpecSyntax(nullptr), CsiSpecError);
}

// Enters a directory for the life of a test and goes back to the one it left.
struct WorkingDirectory {
  explicit WorkingDirectory(const std::string& dir) : previous(cwdSlash()) { EXPECT_EQ(chdir(dir.c_str()), 0); }
  ~WorkingDirectory() { EXPECT_EQ(chdir(previous.c_str()), 0); }
  std::string previous;
};

// CSI_F_BuildFileSpec gave no name for any plain name here: the full path "/.../cur:dir;1/doc.wp"
// fitted no syntax of file names.
TEST(CsiFileSpec, CurrentDirectoryWithAColon) {
  std::string top = makeTempDir();
  std::string dir = top + "/cur:dir;1";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  {
    WorkingDirectory here(dir);
    std::string cwd = cwdSlash();
    char out[CsiSpecSize];
    ASSERT_NE(CSI_F_FullPath(out, "doc.wp"), nullptr);
    EXPECT_EQ(std::string(out), cwd + "doc.wp");
    ASSERT_NE(CSI_F_FullPath(out, "sub/../doc.wp"), nullptr);
    EXPECT_EQ(std::string(out), cwd + "sub/../doc.wp");
    CnvContext* context = CBO_F_NewContext();
    char* built = CSI_F_BuildFileSpec(context, "doc", ".wp", "", 0, 0, nullptr);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(std::string(built), cwd + "doc.wp");
    char* log = CSI_F_BuildFileSpec(context, "conv", ".log", "", 0, 1, built);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(std::string(log), cwd + "conv.log");
    CBO_F_Free(context, built, __FILE__, __LINE__);
    CBO_F_Free(context, log, __FILE__, __LINE__);
    CBO_F_FreeContext(context);
  }
  rmdir(dir.c_str());
  rmdir(top.c_str());
}

struct BuildCase {
  const char* what;
  const char* spec;
  const char* type;
  const char* suffix;
  int16_t replace;
  int16_t related;
  const char* relatedSpec;
  const char* expected;  // after the current directory when it does not start with "/"
};

// what                          spec             type    suffix replace related related spec          expected
const BuildCase buildCases[] = {
    {"replace: b.trc here", "c:\\a\\b.doc", ".trc", "", 1, 0, nullptr, "b.trc"},
    {"default type added", "/tmp/x", ".OPT", "", 0, 0, "", "/tmp/x.OPT"},
    {"own type kept", "/tmp/x.cfg", ".OPT", "", 0, 0, "", "/tmp/x.cfg"},
    {"suffix before the own type", "/a/b.doc", ".trc", "_t", 0, 0, nullptr, "/a/b_t.doc"},
    {"related directory", "doc.wp", ".log", "", 0, 1, "/out/dir/dest.rtf", "/out/dir/doc.log"},
    {"related without related spec", "/in/doc.wp", ".log", "", 1, 1, nullptr, "/in/doc.wp"},
    {"version dropped", "dka0:[a]b.c;4", ".x", "", 0, 0, nullptr, "/a/b.c"},
    {"relative spec made absolute", "sub/n", ".dmp", "", 0, 0, nullptr, "sub/n.dmp"},
};

TEST(CsiFileSpec, BuildFileSpec) {
  CnvContext* context = CBO_F_NewContext();
  unsigned long live = CDA_F_LiveBlocks();
  std::string cwd = cwdSlash();
  for (const BuildCase& c : buildCases) {
    SCOPED_TRACE(c.what);
    char* built = CSI_F_BuildFileSpec(context, c.spec, c.type, c.suffix, c.replace, c.related, c.relatedSpec);
    ASSERT_NE(built, nullptr);
    std::string expected = c.expected[0] == '/' ? c.expected : cwd + c.expected;
    EXPECT_EQ(built, expected);
    CBO_F_Free(context, built, __FILE__, __LINE__);
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
  CBO_F_FreeContext(context);
}

TEST(CsiFileSpec, ExpandFileSpecAllocates) {
  CnvContext* context = CBO_F_NewContext();
  char* full = CSI_F_ExpandFileSpec(context, "/p/q.r");
  ASSERT_NE(full, nullptr);
  EXPECT_STREQ(full, "/p/q.r");
  CBO_F_Free(context, full, __FILE__, __LINE__);
  CBO_F_FreeContext(context);
}

TEST(CsiFileSpec, OpenFileFallsBackToADefaultAndRewritesTheName) {
  std::string dir = makeTempDir();
  std::string path = dir + "/conf.opt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);

  char name[CsiSpecSize] = "conf";
  std::string def = dir + "/any.opt";
  FILE* opened = CSI_F_OpenFile(name, sizeof name, "r", "/nonexistent/zz.none", def.c_str(), nullptr);
  ASSERT_NE(opened, nullptr);
  std::fclose(opened);
  EXPECT_EQ(std::string(name), path);

  // Nothing helps: the name is kept and the open fails.
  char missing[CsiSpecSize] = "nothere";
  EXPECT_EQ(CSI_F_OpenFile(missing, sizeof missing, "r", def.c_str(), nullptr), nullptr);
  EXPECT_STREQ(missing, "nothere");

  // A name buffer too small for the file spec that opened keeps its text.
  char small[8] = "conf";
  opened = CSI_F_OpenFile(small, sizeof small, "r", def.c_str(), nullptr);
  ASSERT_NE(opened, nullptr);
  std::fclose(opened);
  EXPECT_STREQ(small, "conf");
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

TEST(CsiFileSpec, OpenModeLosesItsRecordLength) {
  std::string dir = makeTempDir();
  std::string path = dir + "/rec.bin";
  char name[CsiSpecSize];
  std::strcpy(name, path.c_str());
  FILE* f = CSI_F_OpenFile(name, sizeof name, "wbf512", nullptr);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::strcpy(name, path.c_str());
  f = CSI_F_OpenFile(name, sizeof name, "rF", nullptr);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

const char* testEnvironment(const char* name) {
  if (std::strcmp(name, "TEMP") == 0) return "/tmp/vx/";
  if (std::strcmp(name, "PICS") == 0) return "/data/pics";
  if (std::strcmp(name, "T") == 0) return "/drive/t/";
  if (std::strcmp(name, "LOOP") == 0) return "LOOP:";
  return nullptr;
}

struct EnvLookupScope {
  EnvLookupScope() { previous = CSI_F_SetEnvLookup(testEnvironment); }
  ~EnvLookupScope() { CSI_F_SetEnvLookup(previous); }
  CsiEnvLookup previous;
};

TEST(CsiFileSpec, LogicalNamesAreNeverTranslatedInARealRun) {
  CsiSpecParts p;
  EXPECT_EQ(CSI_F_ParseParts("TEMP:", &p), CsiVmsSpec);
  EXPECT_STREQ(p.device, "TEMP:");
  EXPECT_EQ(CSI_F_ParseParts("TEMP:a.txt", &p), CsiVmsSpec);
  EXPECT_STREQ(p.name, "a");
}

TEST(CsiFileSpec, LogicalNamesThroughTheLookup) {
  EnvLookupScope scope;
  CsiSpecParts p;
  EXPECT_EQ(CSI_F_ParseParts("TEMP:", &p), CsiUnixSpec);
  EXPECT_STREQ(p.directory, "/tmp/vx/");
  EXPECT_STREQ(p.name, "");
  EXPECT_EQ(CSI_F_ParseParts("TEMP:a.txt", &p), CsiUnixSpec);
  EXPECT_STREQ(p.directory, "/tmp/vx/");
  EXPECT_STREQ(p.name, "a");
  // A directory value without its closing slash still keeps the name apart.
  EXPECT_EQ(CSI_F_ParseParts("PICS:b.tif", &p), CsiUnixSpec);
  EXPECT_STREQ(p.directory, "/data/pics/");
  // A drive letter that is a logical name makes the file spec a VMS one, whose device is translated.
  EXPECT_EQ(CSI_F_ParseParts("T:x.y", &p), CsiUnixSpec);
  EXPECT_STREQ(p.directory, "/drive/t/");
  // A name that translates into itself ends after a few rounds.
  EXPECT_EQ(CSI_F_ParseParts("LOOP:", &p), CsiVmsSpec);
  EXPECT_STREQ(p.device, "LOOP:");
}

struct ConfineCase {
  const char* what;
  const char* spec;
  const char* expected;
};

// what                       spec                 expected
const ConfineCase confineCases[] = {
    {"parent directories", "../../etc/passwd", "passwd"},
    {"absolute Unix path", "/etc/x.png", "x.png"},
    {"DOS drive and root", "c:\\win\\a.bmp", "a.bmp"},
    {"DOS parent", "..\\a.tif", "a.tif"},
    {"VMS parent", "[-]a.b", "a.b"},
    {"VMS device", "sys$disk:a.b", "a.b"},
    {"Unix node", "//host/a", "a"},
    {"relative subdirectory kept", "sub/a.png", "sub/a.png"},
    {"plain name kept", "a.png", "a.png"},
    {"dots only give nothing", "..", ""},
    {"parent below a subdirectory", "sub/../../x", "x"},
    {"unparsable text cut at its separators", "c:/etc/a", "a"},
};

TEST(CsiFileSpec, DocumentNamesAreConfined) {
  for (const ConfineCase& c : confineCases) {
    SCOPED_TRACE(c.what);
    char out[CsiSpecSize];
    EXPECT_STREQ(CSI_F_ConfineFileSpec(out, c.spec), c.expected);
  }
}

TEST(CsiFileSpec, CopyPartAndDirPrefix) {
  char out[CsiPartSize];
  const char* text = "abcdef";
  EXPECT_STREQ(CSI_F_CopyPart(out, text + 1, text + 4, ":"), "bcd:");
  std::string big(CsiPartSize, 'x');
  EXPECT_EQ(CSI_F_CopyPart(out, big.data(), big.data() + big.size(), nullptr), nullptr);
  EXPECT_STREQ(CSI_F_DirPrefix(out, CsiVmsSpec, "d:[a.b]c", "[a.b]"), "[");
  EXPECT_STREQ(CSI_F_DirPrefix(out, CsiUnixSpec, "/a/b", "/a/"), "");
}

}  // namespace
