// Text dump of aggregate trees and of the stream a front end hands out, stable for comparisons.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/cda/ddv.h"
#include "platform/cda/cda_int.h"

// Nesting beyond this is cut, so a deep chain of references cannot exhaust the stack.
enum { DumpDepthMax = 64, IndentStep = 2 };

// Bytes below this are controls; Latin-1 0x80 to 0x9F are controls too.
enum : unsigned char { FirstPrintable = 0x20, Delete = 0x7F, FirstHigh = 0x80, FirstLatinPrintable = 0xA0 };
// A Latin-1 byte from 0x80 up becomes a two-byte UTF-8 sequence.
enum : unsigned char { Utf8LeadTwo = 0xC0, Utf8Follow = 0x80, Utf8FollowBits = 0x3F, Utf8FollowShift = 6 };
// Widths of the hexadecimal forms: an escaped byte, an item code, a status.
enum { HexByte = 2, HexItem = 4, HexStatus = 8 };
// A dump's buffer starts this large and doubles when a call makes more.
enum : size_t { BufferStart = 64 * 1024 };
// Handle marks are kept in pages of this many, so that they grow without being copied.
enum : size_t { MarksPerPage = 16384 };

// Where a call's text is made: a cursor into the dump's buffer, which grows as needed. Numbers
// are formatted here rather than through printf: a dump holds millions of them.
struct Out {
  CdaDump& dump;
  char* p;
  char* end;

  explicit Out(CdaDump& d) : dump(d) {
    if (d.buffer.size() < BufferStart) d.buffer.resize(BufferStart);
    p = d.buffer.data();
    end = p + d.buffer.size();
  }
  // Room for n more bytes.
  void room(size_t n) {
    if (static_cast<size_t>(end - p) < n) grow(n);
  }
  void grow(size_t n) {
    size_t used = static_cast<size_t>(p - dump.buffer.data());
    dump.buffer.resize(std::max(2 * dump.buffer.size(), used + n));
    p = dump.buffer.data() + used;
    end = dump.buffer.data() + dump.buffer.size();
  }
  void put(char c) {
    room(1);
    *p++ = c;
  }
  void put(const char* bytes, size_t n) {
    room(n);
    std::memcpy(p, bytes, n);
    p += n;
  }
  void put(std::string_view text) { put(text.data(), text.size()); }
  void blanks(int n) {
    room(static_cast<size_t>(n));
    std::memset(p, ' ', static_cast<size_t>(n));
    p += n;
  }
  // What was made goes to the stream, or to the text when there is none.
  void finish() {
    size_t used = static_cast<size_t>(p - dump.buffer.data());
    if (!dump.stream)
      dump.text.append(dump.buffer.data(), used);
    else if (used && std::fwrite(dump.buffer.data(), 1, used, dump.stream) != used)
      dump.writeFailed = true;
    p = dump.buffer.data();
  }
};

static const char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

static void putUnsigned(Out& out, uint64_t value) {
  enum { MostDigits = 20 };
  out.room(MostDigits);
  if (value < 10) {
    *out.p++ = static_cast<char>('0' + value);
    return;
  }
  char digits[MostDigits];
  char* end = digits + sizeof digits;
  char* q = end;
  while (value >= 100) {
    q -= 2;
    std::memcpy(q, digitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    q -= 2;
    std::memcpy(q, digitPairs + 2 * value, 2);
  } else {
    *--q = static_cast<char>('0' + value);
  }
  size_t n = static_cast<size_t>(end - q);
  std::memcpy(out.p, q, n);
  out.p += n;
}

static void putSigned(Out& out, int64_t value) {
  if (value < 0) {
    out.put('-');
    putUnsigned(out, 0 - static_cast<uint64_t>(value));
  } else {
    putUnsigned(out, static_cast<uint64_t>(value));
  }
}

static void putHex(Out& out, uint32_t value, int width) {
  static const char hex[] = "0123456789ABCDEF";
  char digits[HexStatus];
  for (int i = width - 1; i >= 0; --i, value >>= 4) digits[i] = hex[value & 0xF];
  out.put(digits, static_cast<size_t>(width));
}

// Names of the vocabulary's rows with their lengths, measured once.
static std::string_view rowName(const DdvRow* row) {
  static const auto lengths = [] {
    std::array<uint16_t, DdvRowCount> n{};
    for (size_t i = 0; i < DdvRowCount; ++i) n[i] = static_cast<uint16_t>(std::strlen(DDV_Vocabulary[i].name));
    return n;
  }();
  return {row->name, lengths[static_cast<size_t>(row - DDV_Vocabulary)]};
}

// A handle's mark: its number times two, plus one once its aggregate has been shown. A handle gets
// the next number when first met. The reference holds until the next call.
static uint32_t& markOf(CdaDump& dump, CdaHandle handle) {
  uint32_t* mark;
  if (!dump.firstHandle && handle != 0 && handle < CDA_F_HandleMark()) dump.firstHandle = handle;
  if (dump.firstHandle && handle >= dump.firstHandle && handle < CDA_F_HandleMark()) {
    size_t at = handle - dump.firstHandle;
    size_t page = at / MarksPerPage;
    if (page >= dump.marks.size()) dump.marks.resize(page + 1);
    if (dump.marks[page].empty()) dump.marks[page].resize(MarksPerPage);
    mark = &dump.marks[page][at % MarksPerPage];
  } else {
    mark = &dump.otherMarks[handle];
  }
  if (!*mark) *mark = static_cast<uint32_t>(++dump.numbered << 1);
  return *mark;
}

static bool shown(CdaDump& dump, CdaHandle handle) { return markOf(dump, handle) & 1; }

static void putHandle(Out& out, CdaHandle handle) {
  if (handle == 0) {
    out.put("none");
    return;
  }
  uint32_t number = markOf(out.dump, handle) >> 1;
  out.put('#');
  putUnsigned(out, number);
}

static void putStatus(Out& out, CdaStatus status) {
  if (const char* name = CDA_F_StatusName(status)) {
    out.put(name);
  } else {
    out.put("0x");
    putHex(out, status, HexStatus);
  }
}

static void putType(Out& out, uint32_t type) {
  if (const DdvRow* row = CDA_F_TypeRow(type)) {
    out.put(rowName(row));
  } else {
    out.put("type ");
    putUnsigned(out, type);
  }
}

static bool plainByte(unsigned char c) { return c >= FirstPrintable && c < Delete && c != '"' && c != '\\'; }

// Document text is ISO Latin-1 and shown as UTF-8; text of another character set keeps its
// high bytes as escapes, since they are not Latin-1 letters.
static void putQuoted(Out& out, const char* bytes, uint32_t length, bool latin1) {
  out.put('"');
  uint32_t i = 0;
  while (i < length) {
    uint32_t run = i;
    while (run < length && plainByte(static_cast<unsigned char>(bytes[run]))) ++run;
    out.put(bytes + i, run - i);
    if (run == length) break;
    unsigned char c = static_cast<unsigned char>(bytes[run]);
    i = run + 1;
    switch (c) {
      case '"': out.put("\\\""); continue;
      case '\\': out.put("\\\\"); continue;
      case '\n': out.put("\\n"); continue;
      case '\r': out.put("\\r"); continue;
      case '\t': out.put("\\t"); continue;
    }
    if (c < FirstPrintable || c == Delete || (c >= FirstHigh && (!latin1 || c < FirstLatinPrintable))) {
      out.put("\\x");
      putHex(out, c, HexByte);
    } else {
      char utf8[] = {static_cast<char>(Utf8LeadTwo | (c >> Utf8FollowShift)),
                     static_cast<char>(Utf8Follow | (c & Utf8FollowBits))};
      out.put(utf8, sizeof utf8);
    }
  }
  out.put('"');
}

static uint32_t word32(const CdaElement& e) {
  uint32_t value;
  std::memcpy(&value, e.bytes, sizeof value);
  return value;
}

// A number item of the same aggregate, or fallback when it is absent.
static int64_t siblingNumber(const CdaAggregate* a, uint32_t code, int64_t fallback) {
  const CdaElement* e = CDA_F_Element(a, code, 0);
  if (!e || e->length != sizeof(uint32_t)) return fallback;
  return static_cast<int32_t>(word32(*e));
}

// The kind a value is shown as: items whose kind another item decides are resolved here.
static DdvKind shownKind(const CdaAggregate* a, const DdvRow* row, const CdaElement& e) {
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

static void dumpOne(Out& out, CdaHandle handle, int indent, int depth);

// The referenced aggregate and the chain that follows it, one level deeper.
static void dumpChain(Out& out, CdaHandle first, int indent, int depth) {
  size_t steps = 0;
  for (CdaHandle h = first; h; ++steps) {
    const CdaAggregate* a = CDA_F_Find(h);
    bool fresh = a && !shown(out.dump, h);
    dumpOne(out, h, indent, depth);
    if (!fresh || steps > out.dump.numbered + CDA_F_LiveAggregates()) break;
    h = a->next;
  }
}

static void dumpItem(Out& out, const CdaAggregate* a, const CdaElement& e, int indent, int depth) {
  uint32_t code = CDA_F_KeyCode(e.key);
  uint16_t index = CDA_F_KeyIndex(e.key);
  const DdvRow* row = CDA_F_ItemRow(code);
  DdvKind kind = shownKind(a, row, e);
  out.blanks(indent);
  if (row) {
    out.put(rowName(row));
  } else {
    out.put("Item0x");
    putHex(out, code, HexItem);
  }
  if (isArrayKind(kind) || index != 0) {
    out.put('[');
    putUnsigned(out, index);
    out.put(']');
  }
  out.put(" = ");
  switch (kind) {
    case DdvBool: out.put(e.bytes[0] ? "true" : "false"); break;
    case DdvUnsigned:
    case DdvUnsignedArray: putUnsigned(out, word32(e)); break;
    case DdvInt: putSigned(out, static_cast<int32_t>(word32(e))); break;
    case DdvIntList: {
      out.put('{');
      for (uint32_t at = 0; at + sizeof(uint32_t) <= e.length; at += sizeof(uint32_t)) {
        int32_t value;
        std::memcpy(&value, e.bytes + at, sizeof value);
        if (at) out.put(", ");
        putSigned(out, value);
      }
      out.put('}');
      break;
    }
    default:
      if (isHandleKind(kind)) {
        putHandle(out, word32(e));
      } else {
        bool latin1 = !(code == DdifItemCharSetTextContent && e.addInfo != DdifCharSetStandard);
        putQuoted(out, e.bytes, e.length, latin1);
      }
      break;
  }
  if (e.addInfo) {
    out.put(" add-info ");
    putUnsigned(out, e.addInfo);
  }
  out.put('\n');
  if (isHandleKind(kind) && word32(e)) dumpChain(out, word32(e), indent + IndentStep, depth + 1);
}

static void dumpOne(Out& out, CdaHandle handle, int indent, int depth) {
  CdaDump& dump = out.dump;
  out.blanks(indent);
  putHandle(out, handle);
  // Shown first: an aggregate the kernel released after printing it is still only named.
  if (handle && shown(dump, handle)) {
    out.put(" (above)\n");
    return;
  }
  const CdaAggregate* a = CDA_F_Find(handle);
  if (!a) {
    out.put(" (unknown)\n");
    return;
  }
  markOf(dump, handle) |= 1;
  if (dump.printed) dump.printed->push_back(handle);
  out.put(' ');
  putType(out, a->type);
  out.put('\n');
  if (depth >= DumpDepthMax) {
    out.blanks(indent + IndentStep);
    out.put("...\n");
    return;
  }
  for (uint32_t i = 0; i < a->count; ++i) dumpItem(out, a, a->items[i], indent + IndentStep, depth);
}

CDA_API void CDA_F_DumpAggregate(CdaDump& dump, CdaHandle aggregate, int indent) {
  Out out(dump);
  dumpOne(out, aggregate, indent, 0);
  out.finish();
}

CDA_API void CDA_F_DumpStreamStep(CdaDump& dump, unsigned long call, CdaHandle aggregate, uint32_t type,
                                  CdaStatus status) {
  Out out(dump);
  out.put("GETAGGR ");
  putUnsigned(out, call);
  out.put(": ");
  putType(out, type);
  out.put(' ');
  putHandle(out, aggregate);
  out.put(' ');
  putStatus(out, status);
  out.put('\n');
  if (aggregate) dumpOne(out, aggregate, IndentStep, 0);
  out.finish();
}

CDA_API std::string CDA_F_DumpTree(CdaHandle aggregate) {
  CdaDump dump;
  CDA_F_DumpAggregate(dump, aggregate, 0);
  return dump.text;
}
