// Text dump of aggregate trees and of the stream a front end hands out, stable for comparisons.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/cda/ddv.h"
#include "platform/cda/cda_int.h"

// Nesting beyond this is cut, so a deep chain of references cannot exhaust the stack.
enum { DumpDepthMax = 64, IndentStep = 2 };

// Bytes below this are controls; Latin-1 0x80 to 0x9F are controls too.
enum : unsigned char { FirstPrintable = 0x20, Delete = 0x7F, FirstHigh = 0x80, FirstLatinPrintable = 0xA0 };
// A Latin-1 byte from 0x80 up becomes a two-byte UTF-8 sequence.
enum : unsigned char { Utf8LeadTwo = 0xC0, Utf8Follow = 0x80, Utf8FollowBits = 0x3F, Utf8FollowShift = 6 };

static void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void appendf(std::string& out, const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  out += buffer;
}

static void indentTo(std::string& out, int indent) { out.append(static_cast<size_t>(indent), ' '); }

static unsigned long numberOf(CdaDump& dump, CdaHandle handle) {
  auto [it, fresh] = dump.numbers.try_emplace(handle, dump.numbers.size() + 1);
  return it->second;
}

static std::string handleText(CdaDump& dump, CdaHandle handle) {
  if (handle == 0) return "none";
  char text[24];
  std::snprintf(text, sizeof text, "#%lu", numberOf(dump, handle));
  return text;
}

static std::string statusText(CdaStatus status) {
  if (const char* name = CDA_F_StatusName(status)) return name;
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", status);
  return text;
}

static std::string typeText(uint32_t type) {
  const DdvRow* row = DDV_F_Aggregate(type);
  if (row) return row->name;
  char text[24];
  std::snprintf(text, sizeof text, "type %u", type);
  return text;
}

// Document text is ISO Latin-1 and shown as UTF-8; text of another character set keeps its
// high bytes as escapes, since they are not Latin-1 letters.
static void appendQuoted(std::string& out, const char* bytes, uint32_t length, bool latin1) {
  out += '"';
  for (uint32_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
    }
    if (c < FirstPrintable || c == Delete || (c >= FirstHigh && (!latin1 || c < FirstLatinPrintable))) {
      appendf(out, "\\x%02X", c);
    } else if (c >= FirstHigh) {
      out += static_cast<char>(Utf8LeadTwo | (c >> Utf8FollowShift));
      out += static_cast<char>(Utf8Follow | (c & Utf8FollowBits));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

static uint32_t word32(const CdaElement& e) {
  uint32_t value;
  std::memcpy(&value, e.bytes, sizeof value);
  return value;
}

// A number item of the same aggregate, or fallback when it is absent.
static int64_t siblingNumber(const CdaAggregate* a, uint32_t code, int64_t fallback) {
  auto it = a->items.find({code, 0});
  if (it == a->items.end() || it->second.length != sizeof(uint32_t)) return fallback;
  return static_cast<int32_t>(word32(it->second));
}

// The kind a value is shown as: items whose kind another item decides are resolved here.
static DdvKind shownKind(const CdaAggregate* a, uint32_t code, const CdaElement& e) {
  const DdvRow* row = DDV_F_Item(code);
  DdvKind kind = row ? row->kind : DdvUnsignedOrText;
  if (kind == DdvPrivateValue) {
    switch (siblingNumber(a, DdifItemPrivateKind, -1)) {
      case DdifPrivateBoolean: kind = DdvBool; break;
      case DdifPrivateInteger:
      case DdifPrivateReference: kind = DdvUnsigned; break;
      case DdifPrivateString: kind = DdvTextArrayInfo; break;
      case DdifPrivateNested: kind = DdvPrivateList; break;
      default: kind = DdvUnsignedOrText; break;
    }
  }
  if (kind == DdvUnsignedOrText && row) {
    int64_t valueKind = siblingNumber(a, DdifItemVariableValueKind, -1);
    if (valueKind == DdifVariableValueNumber) kind = DdvUnsigned;
    if (valueKind == DdifVariableValueText) kind = DdvText;
  }
  if (kind == DdvUnsignedOrText) kind = e.length == sizeof(uint32_t) ? DdvUnsigned : DdvText;
  // A number of the wrong width cannot be read as one; show its bytes.
  bool fourBytes = kind == DdvUnsigned || kind == DdvInt || kind == DdvUnsignedArray || kind == DdvHandle ||
                   kind == DdvHandleArray || kind == DdvHandleList || kind == DdvPrivateList;
  if (fourBytes && e.length != sizeof(uint32_t)) kind = DdvText;
  if (kind == DdvBool && e.length != 1) kind = DdvText;
  return kind;
}

static bool isArrayKind(DdvKind kind) {
  return kind == DdvUnsignedArray || kind == DdvHandleArray || kind == DdvTextArray || kind == DdvTextArrayInfo;
}

static bool isHandleKind(DdvKind kind) {
  return kind == DdvHandle || kind == DdvHandleArray || kind == DdvHandleList || kind == DdvPrivateList;
}

static void dumpOne(CdaDump& dump, CdaHandle handle, int indent, int depth);

// The referenced aggregate and the chain that follows it, one level deeper.
static void dumpChain(CdaDump& dump, CdaHandle first, int indent, int depth) {
  size_t steps = 0;
  for (CdaHandle h = first; h; ++steps) {
    const CdaAggregate* a = CDA_F_Find(h);
    bool fresh = a && !dump.shown.count(h);
    dumpOne(dump, h, indent, depth);
    if (!fresh || steps > dump.numbers.size() + CDA_F_LiveAggregates()) break;
    h = a->next;
  }
}

static void dumpItem(CdaDump& dump, const CdaAggregate* a, const CdaItemKey& key, const CdaElement& e, int indent,
                     int depth) {
  uint32_t code = key.first;
  const DdvRow* row = DDV_F_Item(code);
  DdvKind kind = shownKind(a, code, e);
  indentTo(dump.text, indent);
  if (row)
    dump.text += row->name;
  else
    appendf(dump.text, "Item0x%04X", code);
  if (isArrayKind(kind) || key.second != 0) appendf(dump.text, "[%u]", key.second);
  dump.text += " = ";
  switch (kind) {
    case DdvBool: dump.text += e.bytes[0] ? "true" : "false"; break;
    case DdvUnsigned:
    case DdvUnsignedArray: appendf(dump.text, "%u", word32(e)); break;
    case DdvInt: appendf(dump.text, "%d", static_cast<int32_t>(word32(e))); break;
    case DdvIntList: {
      dump.text += "{";
      for (uint32_t at = 0; at + sizeof(uint32_t) <= e.length; at += sizeof(uint32_t)) {
        int32_t value;
        std::memcpy(&value, e.bytes + at, sizeof value);
        appendf(dump.text, at ? ", %d" : "%d", value);
      }
      dump.text += "}";
      break;
    }
    default:
      if (isHandleKind(kind)) {
        dump.text += handleText(dump, word32(e));
      } else {
        bool latin1 = !(code == DdifItemCharSetTextContent && e.addInfo != DdifCharSetStandard);
        appendQuoted(dump.text, e.bytes, e.length, latin1);
      }
      break;
  }
  if (e.addInfo) appendf(dump.text, " add-info %u", e.addInfo);
  dump.text += "\n";
  if (isHandleKind(kind) && word32(e)) dumpChain(dump, word32(e), indent + IndentStep, depth + 1);
}

static void dumpOne(CdaDump& dump, CdaHandle handle, int indent, int depth) {
  indentTo(dump.text, indent);
  dump.text += handleText(dump, handle);
  const CdaAggregate* a = CDA_F_Find(handle);
  if (!a) {
    dump.text += " (unknown)\n";
    return;
  }
  if (dump.shown.count(handle)) {
    dump.text += " (above)\n";
    return;
  }
  dump.shown.insert(handle);
  dump.text += " " + typeText(a->type) + "\n";
  if (depth >= DumpDepthMax) {
    indentTo(dump.text, indent + IndentStep);
    dump.text += "...\n";
    return;
  }
  for (const auto& [key, element] : a->items) dumpItem(dump, a, key, element, indent + IndentStep, depth);
}

CDA_API void CDA_F_DumpAggregate(CdaDump& dump, CdaHandle aggregate, int indent) {
  dumpOne(dump, aggregate, indent, 0);
}

CDA_API void CDA_F_DumpStreamStep(CdaDump& dump, unsigned long call, CdaHandle aggregate, uint32_t type,
                                  CdaStatus status) {
  appendf(dump.text, "GETAGGR %lu: ", call);
  dump.text += typeText(type) + " " + handleText(dump, aggregate) + " " + statusText(status) + "\n";
  if (aggregate) dumpOne(dump, aggregate, IndentStep, 0);
}

CDA_API std::string CDA_F_DumpTree(CdaHandle aggregate) {
  CdaDump dump;
  dumpOne(dump, aggregate, 0, 0);
  return dump.text;
}
