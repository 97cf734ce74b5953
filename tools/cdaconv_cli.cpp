// cdaconv's work: reads the command line, picks the converters and runs the kernel.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cda/cda.h"
#include "tools/cdaconv.h"

// Turns one command line into a CdaRun and hands it to the kernel, either to convert a file or to
// dump its DDIF. CDACONV_F_Main takes the steps in order: parse fills Arguments, checkInput tests
// the input file, inputFormat picks the reader's row of the formats table, and the output's format
// picks the writer's. A step that fails prints its message and its exit status ends the run. The
// order matters: later steps index the formats table by name without checking, because parse has
// already refused unknown names.
static const char versionText[] = "cdaconv 1.0";

static const char usageText[] =
    "usage: cdaconv [-f FORMAT] [-t FORMAT] [-O \"OPTION TEXT\"]... INPUT OUTPUT\n"
    "       cdaconv --ddif INPUT\n"
    "       cdaconv --version | --help\n"
    "FORMAT is WORDP, RTF or WORD5 (any case).\n";

// What --help says after the table of formats.
static const char helpText[] =
    "Without -f the input's format is told from its first bytes, without -t the output's from the\n"
    "extension of OUTPUT.\n"
    "INPUT must be a regular file, read under the name given; only when nothing exists by that name\n"
    "does the reader add its type to a name without one (which takes -f, as there are no bytes to tell).\n"
    "OUTPUT without a type gets the writer's type (-t RTF out writes out.rt), unless it is an existing\n"
    "device or FIFO, which is written as named. The document is written to a new file beside OUTPUT,\n"
    "which replaces OUTPUT only when the conversion succeeds: a failed conversion leaves OUTPUT as it\n"
    "was. A symbolic link keeps pointing to the file it replaces, and that file keeps its permission bits.\n"
    "Standard input and output are not read or written: \"-\" is no file name here.\n"
    "\n"
    "Every -O text goes to both the reader and the writer. To give an option to one side only, put it\n"
    "in an Include file (-O \"Include FILE\"; a FILE without a type gets .OPT) as a line KEY OPTION TEXT:\n"
    "KEY FORMAT_INPUT reaches the reader of that format only, FORMAT_OUTPUT its writer only, and\n"
    "FORMAT alone both (for example: WORD5_INPUT Hidden CONCEALED).\n"
    "\n"
    "Exit status: 0 converted; 1 the conversion failed (its status is printed), or the input could not\n"
    "be opened or a converter not loaded; 2 a usage error.\n";

// None of these is negative, which leaves -1 free for parse and checkInput to say that the run
// goes on.
enum { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// One format's names for the kernel and for the help. A row's place in the table is its
// FormatIndex.
struct FormatRow {
  const char* name;
  const char* frontEnd;
  const char* backEnd;
  const char* title;
  const char* readerType;  // the type the reader adds to a name that names nothing
  const char* writerType;  // the type the writer adds to a name without one
};

// name      front end  back end   title                   reader  writer
static const FormatRow formats[] = {
    {"WORDP", "TALVEN", "TALMOX", "WordPerfect 5.0/5.1", ".doc", ".wp"},
    {"RTF",   "KIVN",   "KIMX",   "Rich Text Format",    ".rtf", ".rt"},
    {"WORD5", "SEPVEN", "SEPMOX", "Word 5 for DOS",      ".txt", ".w5"},
};
// These are indexes into formats, so a new format needs its row and its enumerator at the same
// place. The assertion below compares only the counts and does not notice two rows swapped.
// FormatUnknown must be ruled out before indexing.
enum FormatIndex { FormatWordPerfect, FormatRtf, FormatWord5, FormatCount, FormatUnknown = -1 };
static_assert(sizeof formats / sizeof formats[0] == FormatCount);

// Several extensions may name one format. Each is written with its dot, since formatByExtension
// compares from the dot on; printHelp lists them in the order of the table.
struct ExtensionRow {
  const char* extension;
  FormatIndex format;
};

// extension  format
static const ExtensionRow extensions[] = {
    {".wp", FormatWordPerfect}, {".wpd", FormatWordPerfect}, {".wp5", FormatWordPerfect},
    {".rtf", FormatRtf},        {".rt", FormatRtf},         {".w5", FormatWord5},
};

// First bytes of the three formats.
static const unsigned char wordPerfectMagic[] = {0xFF, 'W', 'P', 'C'};
// A string, so sizeof counts its terminating null too: five bytes are compared, not six.
static const char rtfMagic[] = "{\\rtf";
enum : unsigned char { Word5IdentLow = 0x31, Word5IdentHigh1 = 0xBE, Word5IdentHigh2 = 0x60, Word5ToolLow = 0x00,
                       Word5ToolHigh = 0xAB };
// MagicBytes must reach the furthest byte that formatByContent tests. The Word 5 test looks at
// offsets 4 and 5, so it needs six.
enum { Word5ToolOffset = 4, MagicBytes = 8 };

// Folds only a to z, so the result does not depend on the locale.
static bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  // The loop stops at the end of the shorter string, so the two are equal only when both have
  // ended: "RT" against "RTF" compares a null with F and fails.
  return *a == *b;
}

static FormatIndex formatByName(const char* name) {
  for (int i = 0; i < FormatCount; ++i)
    if (sameIgnoringCase(name, formats[i].name)) return static_cast<FormatIndex>(i);
  return FormatUnknown;
}

static FormatIndex formatByExtension(const std::string& file) {
  size_t slash = file.rfind('/');
  size_t dot = file.rfind('.');
  // A dot before the last slash belongs to a directory: "out.rtf/result" has no extension.
  // Otherwise the last dot counts, so "a.wp.rtf" is RTF.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FormatUnknown;
  std::string extension = file.substr(dot);
  for (const ExtensionRow& row : extensions)
    if (sameIgnoringCase(extension.c_str(), row.extension)) return row.format;
  return FormatUnknown;
}

// Each test checks count first, as a short file leaves the rest of the buffer unset. An empty file
// matches nothing.
static FormatIndex formatByContent(const unsigned char* bytes, size_t count) {
  if (count >= sizeof wordPerfectMagic && std::memcmp(bytes, wordPerfectMagic, sizeof wordPerfectMagic) == 0)
    return FormatWordPerfect;
  if (count >= sizeof rtfMagic - 1 && std::memcmp(bytes, rtfMagic, sizeof rtfMagic - 1) == 0) return FormatRtf;
  if (count >= Word5ToolOffset + 2 && bytes[0] == Word5IdentLow &&
      (bytes[1] == Word5IdentHigh1 || bytes[1] == Word5IdentHigh2) && bytes[Word5ToolOffset] == Word5ToolLow &&
      bytes[Word5ToolOffset + 1] == Word5ToolHigh)
    return FormatWord5;
  return FormatUnknown;
}

// The plain pointers point into argv and are valid only as long as it is; null in from or to means
// that the option was not given.
struct Arguments {
  bool dumpDdif = false;
  const char* from = nullptr;
  const char* to = nullptr;
  std::vector<std::string> options;
  std::vector<const char*> files;
};

static int usageError(FILE* err, const std::string& text) {
  std::fprintf(err, "cdaconv: %s (see cdaconv --help)\n", text.c_str());
  return ExitUsage;
}

// Fills args; returns -1 when the command line is sound, else the exit status.
static int parse(int argc, const char* const* argv, Arguments& args, FILE* err) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-f" || a == "-t" || a == "-O") {
      if (i + 1 >= argc) return usageError(err, "missing argument after " + a);
      // The next argument is taken whatever it looks like, so an option text may begin with a
      // dash. A repeated -f or -t replaces the earlier one, while -O texts add up in order.
      const char* value = argv[++i];
      if (a == "-f") args.from = value;
      if (a == "-t") args.to = value;
      if (a == "-O") args.options.push_back(value);
    } else if (a == "--ddif") {
      args.dumpDdif = true;
    } else if (a == "-") {
      return usageError(err, "standard input and output are not read or written: name a file in place of -");
    } else if (a.size() > 1 && a[0] == '-') {
      return usageError(err, "unknown option " + a);
    } else {
      args.files.push_back(argv[i]);
    }
  }
  size_t wanted = args.dumpDdif ? 1 : 2;
  if (args.files.size() < wanted) return usageError(err, args.files.empty() ? "missing INPUT" : "missing OUTPUT");
  // files[wanted] is the first one too many: "--ddif a b" reports b.
  if (args.files.size() > wanted) return usageError(err, std::string("unexpected argument ") + args.files[wanted]);
  // Checked here so that checkInput and CDACONV_F_Main can use formatByName's result as an index.
  if (args.from && formatByName(args.from) == FormatUnknown)
    return usageError(err, std::string("unknown format name ") + args.from);
  if (args.to && formatByName(args.to) == FormatUnknown)
    return usageError(err, std::string("unknown format name ") + args.to);
  return -1;
}

enum FileKind { FileMissing, FileRegular, FileOther };

// stat follows symbolic links, so a link counts as what it points to. Any failure of stat gives
// FileMissing.
static FileKind kindOf(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return FileMissing;
  return S_ISREG(st.st_mode) ? FileRegular : FileOther;
}

// Whether the last part of a name has a type: a dot after its first character.
static bool hasType(const std::string& name) {
  // Looks at the last part only, so "a.b/out" has no type. Nor has ".profile", whose only dot
  // comes first, or "..", which is nothing but dots; "report.doc" has one.
  size_t slash = name.rfind('/');
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  size_t dot = last.rfind('.');
  return dot != std::string::npos && dot > 0 && last.find_first_not_of('.') != std::string::npos;
}

// Only a regular file is read: a FIFO or a device would keep the reader waiting or never end. The
// file checked is the one the reader opens: the name as given, or with the reader's type when that
// names nothing.
static int checkInput(const Arguments& args, FILE* err) {
  std::string name = args.files[0];
  // With -f RTF and no file "letter", "letter.rtf" is the one checked. Only this local copy
  // changes; the kernel still gets the name as typed. A name that is still missing passes here and
  // is left to the step that opens it.
  if (kindOf(name) == FileMissing && args.from && !hasType(name)) name += formats[formatByName(args.from)].readerType;
  if (kindOf(name) == FileOther) return usageError(err, name + " is not a regular file");
  return -1;
}

// The input's format from -f or from its first bytes; FormatUnknown with the exit status set.
static FormatIndex inputFormat(const Arguments& args, FILE* err, int* exitStatus) {
  // With -f the file's bytes are not looked at, so the option wins over the content.
  if (args.from) return formatByName(args.from);
  const char* input = args.files[0];
  FILE* in = std::fopen(input, "rb");
  if (!in) {
    std::fprintf(err, "cdaconv: cannot open %s: %s\n", input, std::strerror(errno));
    *exitStatus = ExitFailed;
    return FormatUnknown;
  }
  unsigned char bytes[MagicBytes];
  size_t count = std::fread(bytes, 1, sizeof bytes, in);
  std::fclose(in);
  FormatIndex format = formatByContent(bytes, count);
  // A usage error, exit status 2, since -f can settle it; a file that cannot be opened gives 1.
  if (format == FormatUnknown) *exitStatus = usageError(err, std::string("cannot tell the format of ") + input + "; give it with -f");
  return format;
}

// The kernel's own error text is preferred to the bare status. For a library that is not loaded
// that text is printed even when empty, and the status number is not shown.
static int reportStatus(CdaStatus status, const std::string& error, FILE* err) {
  if (status == ConvNormal) return ExitOk;
  if (status == ConvLibraryNotLoaded || !error.empty()) {
    std::fprintf(err, "cdaconv: %s\n", error.c_str());
    return ExitFailed;
  }
  const char* name = CDA_F_StatusName(status);
  std::fprintf(err, "cdaconv: conversion ended with status 0x%08X (%s)\n", status, name ? name : "unknown");
  return ExitFailed;
}

// The usage, the formats with the extensions that pick them and the types their converters add, and the rest.
static void printHelp(FILE* out) {
  std::fputs(usageText, out);
  // The widths here and in the row format below must stay the same, or the headings no longer
  // stand over their columns.
  std::fprintf(out, "\n%-7s %-21s %-19s %-12s %s\n", "FORMAT", "", "OUTPUT extensions", "writer adds", "reader adds");
  for (int i = 0; i < FormatCount; ++i) {
    std::string names;
    for (const ExtensionRow& row : extensions)
      if (row.format == i) names += std::string(names.empty() ? "" : " ") + row.extension;
    std::fprintf(out, "%-7s %-21s %-19s %-12s %s\n", formats[i].name, formats[i].title, names.c_str(),
                 formats[i].writerType, formats[i].readerType);
  }
  std::fprintf(out, "\n%s", helpText);
}

int CDACONV_F_Main(int argc, const char* const* argv, FILE* out, FILE* err) {
  // Recognized only as the sole argument. Beside others, --version and --help reach parse, which
  // refuses them as unknown options.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fprintf(out, "%s\n", versionText);
    return ExitOk;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printHelp(out);
    return ExitOk;
  }
  Arguments args;
  int exitStatus = parse(argc, argv, args, err);
  if (exitStatus >= 0) return exitStatus;
  exitStatus = checkInput(args, err);
  if (exitStatus >= 0) return exitStatus;
  // exitStatus is still -1 here; inputFormat sets it whenever it returns FormatUnknown.
  FormatIndex from = inputFormat(args, err, &exitStatus);
  if (from == FormatUnknown) return exitStatus;
  CdaRun run;
  run.frontEnd = formats[from].frontEnd;
  run.input = args.files[0];
  run.options = args.options;
  std::string error;
  // Must come before files[1] is read, because with --ddif parse accepts just one file.
  if (args.dumpDdif) return reportStatus(CDA_F_DumpConversion(run, out, &error), error, err);
  run.output = args.files[1];
  // Without -t, an OUTPUT such as "out" ends in a usage error before the kernel is called; with -t
  // its extension is not consulted.
  FormatIndex to = args.to ? formatByName(args.to) : formatByExtension(run.output);
  if (to == FormatUnknown) return usageError(err, "cannot tell the output format of " + run.output + "; give it with -t");
  run.backEnd = formats[to].backEnd;
  return reportStatus(CDA_F_Convert(run, &error), error, err);
}
