// Include option files, read alike by both frameworks: keyed lines that apply to the format are parsed as options.
#include "ddif/ddx.h"

#include <cstdio>
#include <string>
#include <vector>

#include "allg/csi.h"

CMS_MESSAGE(DDX__IncLoop, SevWarning, CmsScreenLog, 0, "Include file ignored, it is already being read: %s");
CMS_MESSAGE(DDX__IncDepth, SevWarning, CmsScreenLog, 0, "Include file ignored, nested too deeply: %s");

static const char sourceFile[] = "ddif/ddx_include";
enum : size_t { IncludeDepthMax = 16 };

// One line of the file, whole however long, without its line end ("\n" or "\r\n"); false at the end.
static bool readLine(FILE* file, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (c == EOF && line.empty()) return false;
  if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

static bool blankOrTab(char c) { return c == ' ' || c == '\t'; }

// Only the letters a to z change, as the keys of option files have always been compared.
static std::string upperCased(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// What one reading needs: the two keys upper-cased once, and the files being read, outermost first,
// so that a file that includes itself is caught.
struct IncludeRun {
  CnvContext* context;
  std::string formatKey;
  std::string lineKey;
  std::vector<std::string> chain;
};

static void includeFile(IncludeRun& run, CboOption* record);

static void applyLine(IncludeRun& run, const std::string& line) {
  size_t i = 0;
  while (i < line.size() && blankOrTab(line[i])) ++i;
  size_t keyStart = i;
  while (i < line.size() && !blankOrTab(line[i]) && line[i] != '=') ++i;
  std::string key = upperCased(line.substr(keyStart, i - keyStart).c_str());
  while (i < line.size() && blankOrTab(line[i])) ++i;
  std::string text = line.substr(i);
  if (text.empty()) return;
  if (key != run.formatKey && key != run.lineKey) return;
  CboOption* rec = CBO_F_SetOption(run.context, text.data(), static_cast<uint32_t>(text.size()));
  includeFile(run, rec);
}

static void includeFile(IncludeRun& run, CboOption* record) {
  CnvContext* context = run.context;
  if (!record || CBO_F_OptionForm(context, record) != OptInclude) return;
  CBO_F_MarkOptionUsed(context, record, 1);
  const char* value = CBO_F_OptionValue(context, record);
  if (!value || !*value) return;
  std::string given = value;  // the record may be replaced while the file is read
  char* name = CSI_F_BuildFileSpec(context, given.c_str(), ".OPT", "", 0, 0, nullptr);
  if (!name) return;
  std::string fullName = name;
  CBO_F_Free(context, name, sourceFile, __LINE__);
  for (const std::string& open : run.chain)
    if (open == fullName) {
      CMS_F_Signal(context, &DDX__IncLoop, fullName.c_str());
      return;
    }
  if (run.chain.size() >= IncludeDepthMax) {
    CMS_F_Signal(context, &DDX__IncDepth, fullName.c_str());
    return;
  }
  FILE* file = std::fopen(fullName.c_str(), "r");
  // File names are case-sensitive here: a defaulted ".OPT" is also looked for as ".opt".
  if (!file && fullName.size() > 4 && fullName.compare(fullName.size() - 4, 4, ".OPT") == 0) {
    std::string lower = fullName.substr(0, fullName.size() - 4) + ".opt";
    file = std::fopen(lower.c_str(), "r");
  }
  if (!file) return;
  run.chain.push_back(fullName);
  std::string line;
  while (readLine(file, line)) applyLine(run, line);
  run.chain.pop_back();
  std::fclose(file);
}

void DDX_F_Include(CnvContext* context, CboOption* record, const char* formatName, const char* lineKey) {
  IncludeRun run{context, upperCased(formatName), upperCased(lineKey), {}};
  includeFile(run, record);
}
