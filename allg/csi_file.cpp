// File file specs: classifies, parses, composes and converts names in five syntaxes and opens files.
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "allg/cbo.h"
#include "allg/csi.h"

// Flag bits of a syntax row: which components the syntax writes.
enum : uint16_t {
  SpecNodeBit = 0x01,
  SpecDeviceBit = 0x02,
  SpecDirectoryBit = 0x04,
  SpecVmsBits = 0x18,  // carried by the VMS row only; nothing reads them
  SpecTypeBit = 0x20,
  SpecVersionBit = 0x40,
};

struct SyntaxRow {
  uint16_t flags;
  const char* nodePrefix;
  const char* nodeSuffix;
  const char* deviceSuffix;
  const char* dirOpen;
  const char* parent;
  const char* root;
  const char* current;
  const char* separator;
  const char* dirClose;
  const char* typeSeparator;
  const char* versionSeparator;
};

enum : int16_t { SyntaxRowCount = 8 };

// flags  node pre  node suf  dev suf  dir open  parent   root      current  sep    close  type  version
static constexpr std::array<SyntaxRow, SyntaxRowCount> syntaxRows = {{
    /* 0 plain */ {0x20, "", "", "", "", "", "", "", "", "", ".", ""},
    /* 1 DOS   */ {0x27, "\\\\", "", ":", "", "..\\", "\\", ".\\", "\\", "\\", ".", ""},
    /* 2 VMS   */ {0x7F, "", "::", ":", "[", "-.", "000000", ".", ".", "]", ".", ";"},
    /* 3 drive */ {0x22, "", "", ":", "", "", "", "", "", "", ".", ""},
    /* 4 Unix  */ {0x25, "//", "", "", "", "../", "/", "./", "/", "/", ".", ""},
    /* 5 */ {0, "", "", "", "", "", "", "", "", "", "", ""},
    /* 6 */ {0, "", "", "", "", "", "", "", "", "", "", ""},
    /* 7 */ {0, "", "", "", "", "", "", "", "", "", "", ""},
}};
static_assert(syntaxRows.size() == SyntaxRowCount, "one row per syntax class 0 to 7");

// A logical name translated into a logical name goes no deeper than this.
enum : int { MaxLogicalDepth = 4 };
// The longest environment name looked up (the lookup's own buffer holds 255 characters).
enum : size_t { MaxLogicalName = 255 };

static void clearParts(CsiSpecParts* p) {
  p->node[0] = p->device[0] = p->directory[0] = p->name[0] = p->type[0] = p->version[0] = '\0';
}

static int16_t failParts(CsiSpecParts* p) {
  clearParts(p);
  return CsiSpecError;
}

char* CSI_F_CopyPart(char* out, const char* from, const char* to, const char* extra) {
  if (!out) return nullptr;
  size_t n = (from && to > from) ? static_cast<size_t>(to - from) : 0;
  size_t e = extra ? std::strlen(extra) : 0;
  if (n + e + 1 > CsiPartSize) {
    out[0] = '\0';
    return nullptr;
  }
  if (n) std::memcpy(out, from, n);
  if (e) std::memcpy(out + n, extra, e);
  out[n + e] = '\0';
  return out;
}

// Copies a range into a component; false when it does not fit.
static bool put(char* out, std::string_view text) {
  return CSI_F_CopyPart(out, text.data(), text.data() + text.size(), nullptr) != nullptr;
}

static bool isLogicalChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// The value of a logical name through the environment lookup, or "" when the text is no name.
static std::string logicalValue(std::string_view text) {
  if (text.empty() || text.size() > MaxLogicalName) return std::string();
  for (char c : text)
    if (!isLogicalChar(c)) return std::string();
  std::string name(text);
  char* value = CSI_F_GetEnv(nullptr, name.c_str());
  std::string result = value ? value : "";
  if (value) CBO_F_Free(nullptr, value, "allg/csi_file", __LINE__);
  return result;
}

int16_t CSI_F_SpecSyntax(const char* spec) {
  if (!spec) return CsiSpecError;
  size_t n = strnlen(spec, CsiSpecSize);
  if (n >= CsiSpecSize) return CsiSpecError;
  int16_t cls = CsiPlainSpec;
  bool driveLetter = false;
  for (size_t i = 0; i < n; ++i) {
    switch (spec[i]) {
      case '"': case ';': case '<': case '>': case '[': case ']':
        if (cls != CsiPlainSpec && cls != CsiVmsSpec) return CsiSpecError;
        cls = CsiVmsSpec;
        break;
      case '/':
        if ((cls != CsiPlainSpec && cls != CsiUnixSpec) || driveLetter) return CsiSpecError;
        cls = CsiUnixSpec;
        break;
      case ':':
        if (spec[i + 1] == ':') {
          if (cls != CsiPlainSpec && cls != CsiVmsSpec) return CsiSpecError;
          cls = CsiVmsSpec;
          ++i;
        } else if (cls >= CsiUnixSpec) {
          return CsiSpecError;
        } else if (cls == CsiPlainSpec) {
          if (i == 0) return CsiSpecError;
          if (i == 1)
            driveLetter = true;
          else
            cls = CsiVmsSpec;
        }
        break;
      case '\\':
        if (cls >= CsiVmsSpec) return CsiSpecError;
        cls = CsiDosSpec;
        break;
      default:
        break;
    }
  }
  return (driveLetter && cls == CsiPlainSpec) ? static_cast<int16_t>(CsiDriveSpec) : cls;
}

// Where the type of a final component starts (its last dot), or the component's end when it has
// none: a leading dot and a component of dots only (".", "..") start no type.
static size_t typeStart(std::string_view last) {
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return last.size();
  if (last.find_first_not_of('.') == std::string_view::npos) return last.size();
  return dot;
}

static bool putNameType(CsiSpecParts* p, std::string_view last) {
  size_t t = typeStart(last);
  return put(p->name, last.substr(0, t)) && put(p->type, last.substr(t));
}

static int16_t parseAt(const char* spec, CsiSpecParts* p, int depth);
static int16_t parseUnix(std::string_view s, CsiSpecParts* p);
static int16_t parseVms(std::string_view s, CsiSpecParts* p, int depth);

static int16_t parsePlain(std::string_view s, CsiSpecParts* p) {
  clearParts(p);
  size_t dots = 0;
  for (char c : s) dots += c == '.';
  // Unix names may begin with a dot or carry several; such a name is no plain name and type.
  if ((!s.empty() && s[0] == '.') || dots > 1) return parseUnix(s, p);
  return putNameType(p, s) ? static_cast<int16_t>(CsiPlainSpec) : failParts(p);
}

// Checks the DOS limits from the last character to the first: 8 characters of name and 3 of type
// per component, one dot per component ("." and ".." excepted), one colon with no backslash before it.
static bool dosLimitsHold(std::string_view s) {
  size_t run = 0, dots = 0;
  bool colon = false;
  for (size_t i = s.size(); i-- > 0;) {
    char c = s[i];
    if (c == '\\' || c == ':') {
      if (run > 8) return false;
      if (c == ':' && colon) return false;
      if (c == '\\' && colon) return false;
      if (c == ':') colon = true;
      run = dots = 0;
    } else if (c == '.') {
      if (run > 3) return false;
      if (dots >= 1 && !(run == 0 && dots + 1 <= 2)) return false;
      ++dots;
      run = 0;
    } else {
      ++run;
    }
  }
  return run <= 8;
}

static int16_t parseDos(std::string_view s, CsiSpecParts* p) {
  clearParts(p);
  if (!dosLimitsHold(s)) return failParts(p);
  size_t pos = 0;
  if (s.substr(0, 2) == "\\\\") {
    size_t end = s.find('\\', 2);
    if (end == std::string_view::npos) end = s.size();
    if (!put(p->node, s.substr(0, end))) return failParts(p);
    pos = end;
  }
  size_t colon = s.find(':', pos);
  if (colon != std::string_view::npos) {
    if (!put(p->device, s.substr(pos, colon + 1 - pos))) return failParts(p);
    pos = colon + 1;
  }
  size_t slash = s.rfind('\\');
  if (slash != std::string_view::npos && slash >= pos) {
    if (!put(p->directory, s.substr(pos, slash + 1 - pos))) return failParts(p);
    pos = slash + 1;
  }
  return putNameType(p, s.substr(pos)) ? static_cast<int16_t>(CsiDosSpec) : failParts(p);
}

static int16_t parseUnix(std::string_view s, CsiSpecParts* p) {
  clearParts(p);
  size_t pos = 0;
  if (s.substr(0, 2) == "//") {
    size_t end = s.find('/', 2);
    if (end == std::string_view::npos) end = s.size();
    if (!put(p->node, s.substr(0, end))) return failParts(p);
    pos = end;
  }
  size_t slash = s.rfind('/');
  if (slash != std::string_view::npos && slash >= pos) {
    if (!put(p->directory, s.substr(pos, slash + 1 - pos))) return failParts(p);
    pos = slash + 1;
  }
  return putNameType(p, s.substr(pos)) ? static_cast<int16_t>(CsiUnixSpec) : failParts(p);
}

// The value of a logical name with the rest of the file spec behind it; a Unix or DOS directory value
// gets its separator so that the name does not run into the last directory.
static std::string translated(const std::string& value, std::string_view rest) {
  std::string spec = value;
  int16_t cls = CSI_F_SpecSyntax(value.c_str());
  char last = value.empty() ? '\0' : value.back();
  if (!rest.empty() && cls == CsiUnixSpec && last != '/') spec += '/';
  if (!rest.empty() && cls == CsiDosSpec && last != '\\') spec += '\\';
  spec += rest;
  return spec;
}

static bool hasVmsDelimiter(std::string_view s) { return s.find_first_of("\"<>[]:;") != std::string_view::npos; }

static int16_t parseVms(std::string_view s, CsiSpecParts* p, int depth) {
  clearParts(p);
  size_t pos = 0;
  size_t node = s.find("::");
  if (node != std::string_view::npos) {
    if (!put(p->node, s.substr(0, node + 2))) return failParts(p);
    pos = node + 2;
  }
  size_t colon = s.find(':', pos);
  size_t bracket = s.find_first_of("[<", pos);
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon < bracket)) {
    std::string_view device = s.substr(pos, colon - pos);
    if (depth < MaxLogicalDepth && p->node[0] == '\0') {
      std::string value = logicalValue(device);
      if (!value.empty()) return parseAt(translated(value, s.substr(colon + 1)).c_str(), p, depth + 1);
    }
    if (!put(p->device, s.substr(pos, colon + 1 - pos))) return failParts(p);
    pos = colon + 1;
  }
  if (pos < s.size() && (s[pos] == '[' || s[pos] == '<')) {
    size_t close = s.find(s[pos] == '[' ? ']' : '>', pos);
    if (close == std::string_view::npos) return failParts(p);
    if (!put(p->directory, s.substr(pos, close + 1 - pos))) return failParts(p);
    pos = close + 1;
  }
  std::string_view rest = s.substr(pos);
  size_t semi = rest.find(';');
  std::string_view version = semi == std::string_view::npos ? std::string_view() : rest.substr(semi);
  std::string_view last = rest.substr(0, semi == std::string_view::npos ? rest.size() : semi);
  if (hasVmsDelimiter(last) || (version.size() > 1 && hasVmsDelimiter(version.substr(1)))) return failParts(p);
  if (!putNameType(p, last) || !put(p->version, version)) return failParts(p);
  return CsiVmsSpec;
}

static int16_t parseDrive(std::string_view s, CsiSpecParts* p, int depth) {
  clearParts(p);
  if (s.size() < 2 || s[1] != ':') return failParts(p);
  if (depth < MaxLogicalDepth && !logicalValue(s.substr(0, 1)).empty()) return parseVms(s, p, depth);
  std::string_view last = s.substr(2);
  size_t t = typeStart(last);
  // Longer parts than a drive-letter name allows make it a VMS file spec.
  if (t > 8 || last.size() - t > 4) return parseVms(s, p, depth);
  if (!put(p->device, s.substr(0, 2)) || !putNameType(p, last)) return failParts(p);
  return CsiDriveSpec;
}

static int16_t parseAt(const char* spec, CsiSpecParts* p, int depth) {
  clearParts(p);
  int16_t cls = CSI_F_SpecSyntax(spec);
  if (cls == CsiSpecError) return CsiSpecError;
  std::string_view s(spec);
  if (depth < MaxLogicalDepth) {
    std::string_view bare = (!s.empty() && s.back() == ':') ? s.substr(0, s.size() - 1) : s;
    std::string value = logicalValue(bare);
    if (!value.empty()) return parseAt(value.c_str(), p, depth + 1);
  }
  switch (cls) {
    case CsiPlainSpec: return parsePlain(s, p);
    case CsiDosSpec: return parseDos(s, p);
    case CsiVmsSpec: return parseVms(s, p, depth);
    case CsiDriveSpec: return parseDrive(s, p, depth);
    case CsiUnixSpec: return parseUnix(s, p);
    default: return failParts(p);
  }
}

static bool fitsSpec(const char* spec) { return spec && strnlen(spec, CsiSpecSize) < CsiSpecSize; }

int16_t CSI_F_ParseParts(const char* spec, CsiSpecParts* parts) {
  if (!parts) return CsiSpecError;
  return parseAt(spec, parts, 0);
}

int16_t CSI_F_ParsePlainSpec(const char* spec, CsiSpecParts* parts) {
  return fitsSpec(spec) ? parsePlain(spec, parts) : failParts(parts);
}
int16_t CSI_F_ParseDosSpec(const char* spec, CsiSpecParts* parts) {
  return fitsSpec(spec) ? parseDos(spec, parts) : failParts(parts);
}
int16_t CSI_F_ParseVmsSpec(const char* spec, CsiSpecParts* parts) {
  return fitsSpec(spec) ? parseVms(spec, parts, 0) : failParts(parts);
}
int16_t CSI_F_ParseDriveSpec(const char* spec, CsiSpecParts* parts) {
  return fitsSpec(spec) ? parseDrive(spec, parts, 0) : failParts(parts);
}
int16_t CSI_F_ParseUnixSpec(const char* spec, CsiSpecParts* parts) {
  return fitsSpec(spec) ? parseUnix(spec, parts) : failParts(parts);
}

// ---- Names of this system ----

static bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A drive letter and a backslash (c:\doc\a.wp), or a DOS node (\\srv\pub\a.wp).
static bool plainlyDos(std::string_view s) {
  if (s.size() >= 3 && isAsciiLetter(s[0]) && s[1] == ':' && s[2] == '\\') return true;
  return s.size() >= 4 && s[0] == '\\' && s[1] == '\\' && s[2] != '\\' && s.find('\\', 2) != std::string_view::npos;
}

static size_t logicalRunEnd(std::string_view s, size_t pos) {
  while (pos < s.size() && isLogicalChar(s[pos])) ++pos;
  return pos;
}

// A VMS node or device right before a bracketed directory ("dka0:[pic]a.tif", "host::[pic]a").
static bool plainlyVms(std::string_view s) {
  size_t pos = 0;
  bool named = false;
  size_t end = logicalRunEnd(s, pos);
  if (end > pos && s.substr(end, 2) == "::") {
    pos = end + 2;
    named = true;
    end = logicalRunEnd(s, pos);
  }
  if (end > pos && end < s.size() && s[end] == ':') {
    pos = end + 1;
    named = true;
  }
  return named && pos < s.size() && (s[pos] == '[' || s[pos] == '<');
}

int16_t CSI_F_NativeSpecSyntax(const char* spec) {
  if (!fitsSpec(spec)) return CsiSpecError;
  std::string_view s(spec);
  if (plainlyDos(s)) return CsiDosSpec;
  if (plainlyVms(s)) return CsiVmsSpec;
  return CsiNativeSpec;
}

int16_t CSI_F_ParseNativeSpec(const char* spec, CsiSpecParts* parts) {
  if (!parts) return CsiSpecError;
  int16_t cls = CSI_F_NativeSpecSyntax(spec);
  if (cls == CsiSpecError) return failParts(parts);
  std::string_view s(spec);
  // A name that breaks the rules of the syntax it looks like (a DOS name past 8.3) is a Unix name.
  if (cls == CsiDosSpec && parseDos(s, parts) != CsiSpecError) return CsiDosSpec;
  if (cls == CsiVmsSpec) {
    int16_t parsed = parseVms(s, parts, 0);  // a translated device may lead to another syntax
    if (parsed != CsiSpecError) return parsed;
  }
  return parseUnix(s, parts);
}

static char* copySpec(char* out, const char* spec);

char* CSI_F_NativeName(char* out, const char* spec) {
  if (!out) return nullptr;
  CsiSpecParts p;
  int16_t cls = CSI_F_ParseNativeSpec(spec, &p);
  if (cls == CsiNativeSpec || cls == CsiSpecError ||
      !CSI_F_ComposeFileSpec(out, p.node, p.device, p.directory, p.name, p.type, p.version, cls, CsiNativeSpec))
    return copySpec(out, spec);
  return out;
}

static void copyOut(char* out, const char* text) {
  if (out) std::strcpy(out, text);  // both are CsiPartSize buffers
}

int16_t CSI_F_ParseFileSpec(const char* spec, char* node, char* device, char* directory, char* name,
                            char* type, char* version) {
  CsiSpecParts parts;
  int16_t cls = parseAt(spec, &parts, 0);
  copyOut(node, parts.node);
  copyOut(device, parts.device);
  copyOut(directory, parts.directory);
  copyOut(name, parts.name);
  copyOut(type, parts.type);
  copyOut(version, parts.version);
  return cls;
}

int16_t CSI_F_SplitFileSpec(const char* spec, char* node, char* device, char* directory, char* name,
                            char* type, char* version) {
  int16_t cls = CSI_F_ParseFileSpec(spec, node, device, directory, name, type, version);
  if (cls == CsiSpecError && name && spec) {
    size_t n = strnlen(spec, CsiPartSize - 1);
    std::memcpy(name, spec, n);
    name[n] = '\0';
  }
  return cls;
}

// ---- Composition ----

enum DirElementKind { DirName, DirParent, DirCurrent };
struct DirElement {
  DirElementKind kind;
  std::string_view name;
};
struct DirPath {
  bool absolute = false;
  std::vector<DirElement> elements;
};

static std::string_view stripPrefix(std::string_view s, std::string_view prefix) {
  if (!prefix.empty() && s.substr(0, prefix.size()) == prefix) s.remove_prefix(prefix.size());
  return s;
}
static std::string_view stripSuffix(std::string_view s, std::string_view suffix) {
  if (!suffix.empty() && s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix)
    s.remove_suffix(suffix.size());
  return s;
}

static void addElement(DirPath& path, std::string_view token, std::string_view parent) {
  if (token.empty()) return;
  if (token == parent) path.elements.push_back({DirParent, {}});
  else if (token == ".") path.elements.push_back({DirCurrent, {}});
  else path.elements.push_back({DirName, token});
}

// Splits a directory of a Unix or DOS syntax at its separator.
static DirPath splitRootedDir(std::string_view dir, char separator) {
  DirPath path;
  path.absolute = !dir.empty() && dir[0] == separator;
  size_t start = 0;
  while (start <= dir.size()) {
    size_t end = dir.find(separator, start);
    if (end == std::string_view::npos) end = dir.size();
    addElement(path, dir.substr(start, end - start), "..");
    start = end + 1;
  }
  return path;
}

// Splits a VMS directory: "[a.b]" is absolute, "[.a]" and "[-.a]" relative, "[000000]" the root.
static DirPath splitVmsDir(std::string_view dir) {
  DirPath path;
  if (!dir.empty() && (dir[0] == '[' || dir[0] == '<')) dir.remove_prefix(1);
  if (!dir.empty() && (dir.back() == ']' || dir.back() == '>')) dir.remove_suffix(1);
  if (dir.empty()) {
    path.elements.push_back({DirCurrent, {}});
    return path;
  }
  path.absolute = dir[0] != '.' && dir[0] != '-';
  size_t start = 0;
  while (start <= dir.size()) {
    size_t end = dir.find('.', start);
    if (end == std::string_view::npos) end = dir.size();
    std::string_view token = dir.substr(start, end - start);
    if (!token.empty() && token.find_first_not_of('-') == std::string_view::npos) {
      for (size_t i = 0; i < token.size(); ++i) path.elements.push_back({DirParent, {}});
    } else if (token != "000000" || !path.elements.empty()) {
      addElement(path, token, "");
    }
    start = end + 1;
  }
  return path;
}

static DirPath splitDir(std::string_view dir, const SyntaxRow& row) {
  if (row.dirOpen[0] != '\0') return splitVmsDir(dir);
  return splitRootedDir(dir, row.separator[0]);
}

// "." inside a directory says nothing; it stays only where it is the whole relative directory.
static void dropCurrent(DirPath& path) {
  std::vector<DirElement> kept;
  for (const DirElement& e : path.elements)
    if (e.kind != DirCurrent) kept.push_back(e);
  if (kept.empty() && !path.absolute && !path.elements.empty()) kept.push_back({DirCurrent, {}});
  path.elements = kept;
}

static std::string writeDir(const DirPath& path, const SyntaxRow& t) {
  bool bracketed = t.dirOpen[0] != '\0';
  std::string out = t.dirOpen;
  std::string_view sep = t.separator;
  if (path.absolute && !bracketed) {
    out += t.root;
    if (path.elements.empty()) return out;
  }
  if (path.absolute && bracketed && path.elements.empty()) out += t.root;
  if (!path.absolute && bracketed && !path.elements.empty() && path.elements[0].kind == DirName) out += t.current;
  for (size_t i = 0; i < path.elements.size(); ++i) {
    const DirElement& e = path.elements[i];
    bool lastOne = i + 1 == path.elements.size();
    if (e.kind == DirName) {
      out += e.name;
      if (!lastOne) out += sep;
      continue;
    }
    // A rooted syntax's markers end in its separator; in brackets the close takes that place.
    std::string_view marker = e.kind == DirParent ? t.parent : t.current;
    if (!bracketed) {
      out += marker;
      if (lastOne) return out;
      continue;
    }
    out += lastOne ? stripSuffix(marker, sep) : marker;
  }
  return out + t.dirClose;
}

static std::string translateDir(std::string_view dir, const SyntaxRow& s, const SyntaxRow& t, bool rooted) {
  if (s.separator[0] == '\0') return std::string(dir);  // a syntax without directories: taken as it is
  DirPath path = splitDir(dir, s);
  dropCurrent(path);
  if (rooted) path.absolute = true;
  return writeDir(path, t);
}

char* CSI_F_ComposeFileSpec(char* out, const char* node, const char* device, const char* directory,
                            const char* name, const char* type, const char* version, int16_t sourceClass,
                            int16_t targetClass) {
  if (!out || sourceClass < 0 || sourceClass >= SyntaxRowCount || targetClass < 0 || targetClass >= SyntaxRowCount)
    return nullptr;
  const SyntaxRow& s = syntaxRows[static_cast<size_t>(sourceClass)];
  const SyntaxRow& t = syntaxRows[static_cast<size_t>(targetClass)];
  auto given = [](const char* text) { return text && *text; };
  std::string r;
  bool nodeWritten = false;
  if ((t.flags & SpecNodeBit) && given(node)) {
    std::string_view bare = stripSuffix(stripPrefix(node, s.nodePrefix), s.nodeSuffix);
    r.append(t.nodePrefix).append(bare).append(t.nodeSuffix);
    nodeWritten = true;
  }
  if ((t.flags & SpecDeviceBit) && given(device))
    r.append(stripSuffix(device, s.deviceSuffix)).append(t.deviceSuffix);
  // Behind a node of a rooted syntax a directory starts at the root, or the node runs into it.
  bool rootedAfterNode = nodeWritten && t.dirOpen[0] == '\0' && t.root[0] != '\0';
  if ((t.flags & SpecDirectoryBit) && given(directory))
    r += translateDir(directory, s, t, rootedAfterNode);
  else if (rootedAfterNode && given(name))
    r += t.root;
  if (name) r += name;
  if ((t.flags & SpecTypeBit) && given(type)) r.append(t.typeSeparator).append(stripPrefix(type, s.typeSeparator));
  if ((t.flags & SpecVersionBit) && given(version))
    r.append(t.versionSeparator).append(stripPrefix(version, s.versionSeparator));
  if (r.size() >= CsiSpecSize) return nullptr;
  std::memcpy(out, r.c_str(), r.size() + 1);
  return out;
}

static char* copySpec(char* out, const char* spec) {
  size_t n = spec ? strnlen(spec, CsiSpecSize - 1) : 0;
  if (n) std::memcpy(out, spec, n);
  out[n] = '\0';
  return out;
}

char* CSI_F_ConvertFileSpec(char* out, const char* spec, int16_t targetClass) {
  if (!out) return nullptr;
  CsiSpecParts p;
  int16_t cls = CSI_F_ParseParts(spec, &p);
  if (cls == CsiSpecError) return copySpec(out, spec);
  if (!CSI_F_ComposeFileSpec(out, p.node, p.device, p.directory, p.name, p.type, p.version, cls, targetClass))
    return copySpec(out, spec);
  return out;
}

char* CSI_F_NativeFileSpec(char* out, const char* spec) { return CSI_F_ConvertFileSpec(out, spec, CsiNativeSpec); }

static std::string currentDirectory() {
  std::vector<char> buffer(CsiSpecSize);
  std::string dir = getcwd(buffer.data(), buffer.size()) ? buffer.data() : "/";
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

static char* putSpec(char* out, const std::string& spec) {
  if (spec.size() >= CsiSpecSize) return nullptr;
  std::memcpy(out, spec.c_str(), spec.size() + 1);
  return out;
}

// Native parts made absolute: a relative directory is taken below the current directory, which is
// a native name whatever marks of other syntaxes it holds ("/home/a:b/"). Composing them again drops
// "./" and puts the root after a node; false when the result does not fit.
static bool completeNative(CsiSpecParts* p) {
  if (p->node[0] == '\0' && p->directory[0] != '/') {
    CsiSpecParts here;
    if (parseUnix(currentDirectory(), &here) == CsiSpecError) return false;
    std::string directory = std::string(here.directory) + p->directory;
    if (!put(p->node, here.node) || !put(p->directory, directory)) return false;
  }
  char full[CsiSpecSize];
  if (!CSI_F_ComposeFileSpec(full, p->node, p->device, p->directory, p->name, p->type, p->version, CsiNativeSpec,
                             CsiNativeSpec))
    return false;
  return parseUnix(full, p) != CsiSpecError;
}

// The absolute native parts of a name that the user gave or the system composed (never one that a
// document holds: those keep the classification of CSI_F_ParseParts).
static bool absoluteParts(const char* spec, CsiSpecParts* p) {
  int16_t cls = CSI_F_ParseNativeSpec(spec, p);
  if (cls == CsiSpecError) return false;
  if (cls != CsiNativeSpec) {
    char native[CsiSpecSize];
    if (!CSI_F_ComposeFileSpec(native, p->node, p->device, p->directory, p->name, p->type, p->version, cls,
                               CsiNativeSpec) ||
        parseUnix(native, p) == CsiSpecError)
      return false;
  }
  return completeNative(p);
}

char* CSI_F_FullPath(char* out, const char* spec) {
  if (!out || !spec) return nullptr;
  CsiSpecParts p;
  if (!absoluteParts(spec, &p)) return nullptr;
  return putSpec(out, std::string(p.node) + p.directory + p.name + p.type);  // native: no device, no version
}

static char* allocText(CnvContext* context, const std::string& text) {
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacCSI), static_cast<uint32_t>(text.size() + 1)));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

char* CSI_F_ExpandFileSpec(CnvContext* context, const char* spec) {
  char full[CsiSpecSize];
  if (!CSI_F_FullPath(full, spec)) return nullptr;
  return allocText(context, full);
}

// The derived name is built from parts, never read back from a text: "c:\x" taken from a Unix name
// would otherwise be read as a DOS path.
char* CSI_F_BuildFileSpec(CnvContext* context, const char* spec, const char* type, const char* suffix,
                          int16_t replace, int16_t related, const char* relatedSpec) {
  CsiSpecParts p, rp;
  if (!spec || !absoluteParts(spec, &p)) return nullptr;
  bool haveRelated = related && relatedSpec && *relatedSpec && absoluteParts(relatedSpec, &rp);
  std::string given = type ? type : "";
  std::string name = std::string(p.name) + (suffix ? suffix : "");
  CsiSpecParts r;
  clearParts(&r);
  std::string last;
  bool ok = true;
  if (replace && !related) {
    // Node, device and directory are dropped: the name goes to the current directory.
    last = name + (type ? given : std::string(p.type));
  } else if (related && haveRelated) {
    ok = put(r.node, rp.node) && put(r.device, rp.device) && put(r.directory, rp.directory);
    last = name + (given.empty() ? std::string(p.type) : given);
  } else {
    ok = put(r.node, p.node) && put(r.device, p.device) && put(r.directory, p.directory);
    last = name + (p.type[0] ? std::string(p.type) : given);
  }
  // The version is dropped.
  if (!ok || !putNameType(&r, last) || !completeNative(&r)) return nullptr;
  return allocText(context, std::string(r.node) + r.device + r.directory + r.name + r.type);
}

FILE* CSI_F_OpenFile(char* name, uint32_t nameSize, const char* mode, ...) {
  if (!name || !mode) return nullptr;
  // A record length after "f" meant something to record-oriented file systems only.
  char openMode[16];
  size_t m = 0;
  for (; mode[m] && mode[m] != 'f' && mode[m] != 'F' && m + 1 < sizeof openMode; ++m) openMode[m] = mode[m];
  openMode[m] = '\0';

  FILE* file = std::fopen(name, openMode);
  if (file) return file;

  va_list args;
  va_start(args, mode);
  CsiSpecParts np;
  char native[CsiSpecSize];
  bool parsed = CSI_F_ParseParts(CSI_F_NativeFileSpec(native, name), &np) != CsiSpecError;
  for (const char* def = va_arg(args, const char*); def && !file; def = va_arg(args, const char*)) {
    CsiSpecParts dp;
    char defNative[CsiSpecSize], tried[CsiSpecSize];
    if (!parsed || CSI_F_ParseParts(CSI_F_NativeFileSpec(defNative, def), &dp) == CsiSpecError) continue;
    auto pick = [](const char* own, const char* fallback) { return *own ? own : fallback; };
    if (!CSI_F_ComposeFileSpec(tried, pick(np.node, dp.node), pick(np.device, dp.device),
                               pick(np.directory, dp.directory), pick(np.name, dp.name), pick(np.type, dp.type),
                               pick(np.version, dp.version), CsiNativeSpec, CsiNativeSpec))
      continue;
    file = std::fopen(tried, openMode);
    if (file && std::strlen(tried) < nameSize) std::strcpy(name, tried);
  }
  va_end(args);
  if (file) return file;
  return std::fopen(name, openMode);  // again, so errno tells about the name itself
}

char* CSI_F_DirPrefix(char* out, int16_t specClass, const char* spec, const char* directory) {
  if (!out) return nullptr;
  out[0] = '\0';
  if (specClass != CsiVmsSpec || !spec || !directory) return out;
  const char* open = std::strpbrk(directory, "[<");
  if (!open || !std::strpbrk(spec, "[<")) return out;
  return CSI_F_CopyPart(out, directory, open + 1, nullptr);
}

char* CSI_F_ConfineFileSpec(char* out, const char* spec) {
  if (!out) return nullptr;
  out[0] = '\0';
  if (!spec) return out;
  CsiSpecParts p;
  int16_t cls = CSI_F_ParseParts(spec, &p);
  std::string last;
  if (cls == CsiSpecError) {
    std::string_view s(spec, strnlen(spec, CsiSpecSize - 1));
    size_t cut = s.find_last_of("/\\");
    last = std::string(cut == std::string_view::npos ? s : s.substr(cut + 1));
  } else {
    DirPath path = splitDir(p.directory, syntaxRows[static_cast<size_t>(cls)]);
    bool escapes = p.node[0] || p.device[0] || path.absolute;
    for (const DirElement& e : path.elements) escapes = escapes || e.kind == DirParent;
    last = std::string(p.name) + p.type;
    if (!escapes && last.find_first_not_of('.') != std::string::npos) return CSI_F_NativeFileSpec(out, spec);
  }
  // A last component of dots only would still name a directory.
  if (last.find_first_not_of('.') == std::string::npos) return out;
  return copySpec(out, last.c_str());
}
