// RTF pictures: the picture words, picture data written to image files or kept inline, and included pictures.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "allg/cei.h"
#include "allg/csi.h"
#include "rtf/rtp_int.h"

// Turns the pictures of an RTF text into image nodes. The picture words set size and kind in the
// group's pict, the data, hex or binary, gathers in the state's pictData, and the end of the
// picture writes it to a file or hands it to an inline node, which is then emitted into the
// surrounding group. An included picture takes another path: its field text gathers in nameBuffer
// and becomes a node that names the file. Both paths share the nesting count in pictures, and data
// is kept at depth one alone.
static const char kindPict[] = "PICT";
static const char kindMetafile[] = "WMF";
static const char kindBitmap[] = "WBM";

enum : int32_t { NameSourceChars = 5, NameCounterDigits = 3, NameKindChars = 3 };
static constexpr double PercentScale = 100.0;

// A size a damaged file drives past the node's range stays at its edge, clear of the missing mark.
static int32_t bounded(double v) {
  // The limits are tested in double because casting a double outside the int32_t range is
  // undefined. A value of 3000000 times 1000.0 gives 3e9 and comes back as 2147483647.
  constexpr double top = INT32_MAX;
  if (!(v > -top + 2)) return -INT32_MAX + 2;  // also catches NaN
  if (v > top) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Takes effect if the kind was set before the size, so the order of the words matters. The kind is
// compared by address, which works because RTP_F_DoPicture stores these very arrays. Dividing
// first keeps the product in range and drops the remainder: 1500 gives 1440, 1499 gives 19 * 72 =
// 1368.
static int32_t macScaled(const RtpPictSettings& p, int32_t value) {
  if (value == CtmMissing32 || p.kind != kindPict) return value;
  return value / 75 * 72;
}

// A picture inside another is not written: what its words say goes to the groups around it, up to the
// included picture it may stand in, so that the picture written takes it.
static void shareNested(RtpState* s) {
  if (s->pictures < 2) return;
  for (RtpGroup* g = s->group->parent; g; g = g->parent) {
    g->pict = s->group->pict;
    if (g->destination == DestIncludePicture) break;
  }
}

// The words act on the current group's settings in the order they arrive. A goal size that follows
// a scale word therefore replaces the scaled size.
int16_t RTP_F_DoPicture(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  RtpPictSettings& p = g->pict;
  switch (row->code) {
    case RcPicwgoal: p.widthGoal = macScaled(p, value); break;
    case RcPichgoal: p.heightGoal = macScaled(p, value); break;
    // The plain size is a fallback that counts while no size is known. For PICT it is multiplied
    // in double, so that bounded sees the true product and not an overflowed one.
    case RcPicw:
      if (p.widthGoal == CtmMissing32 && value != CtmMissing32)
        p.widthGoal = p.kind == kindPict ? bounded(value * 1000.0) : value;
      break;
    case RcPich:
      if (p.heightGoal == CtmMissing32 && value != CtmMissing32)
        p.heightGoal = p.kind == kindPict ? bounded(value * 1000.0) : value;
      break;
    // The scale is a percentage of the size known so far: 1440 at 50 gives 720. Without a size the
    // word has no effect.
    case RcPicscalex:
      if (p.widthGoal != CtmMissing32 && value != CtmMissing32)
        p.widthGoal = bounded(static_cast<double>(p.widthGoal) * value / PercentScale);
      break;
    case RcPicscaley:
      if (p.heightGoal != CtmMissing32 && value != CtmMissing32)
        p.heightGoal = bounded(static_cast<double>(p.heightGoal) * value / PercentScale);
      break;
    case RcMacpict: p.kind = kindPict; break;
    case RcPmmetafile: p.kind = kindMetafile; break;
    case RcWbitmap: p.kind = kindBitmap; break;
    case RcBin: {
      // The count is bounded by what the file holds; a negative one announces nothing.
      int32_t count = value == CtmMissing32 || value < 0 ? 0 : value;
      char* data = s->pos;
      // The bytes are skipped whatever the destination, since they would otherwise be read as RTF.
      // The length passed on is the distance the position moved, not the count announced.
      s->pos = RTP_F_SkipBinary(s, data, count);
      if (g->destination == DestPicture)
        RTP_F_WritePicture(context, data, static_cast<int32_t>(s->pos - data), 1);
      break;
    }
    default: break;
  }
  // Runs after the switch, so the enclosing groups receive what this word has just changed.
  shareNested(s);
  return g->destination;
}

// An empty run counts as blank. The cast is needed because isspace is undefined for negative char
// values other than EOF.
static bool blankRun(const char* data, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (!std::isspace(static_cast<unsigned char>(data[i]))) return false;
  return true;
}

// Appends to a buffer that doubles from 4096, so a first run of 5000 bytes allocates 8192. If the
// allocation returns null the run is dropped, and what was gathered before stays, because the old
// buffer is freed after its replacement exists.
static void collect(CnvContext* context, RtpState* s, const char* bytes, uint32_t n) {
  if (n == 0) return;
  if (s->pictLength + n > s->pictCapacity) {
    uint32_t capacity = s->pictCapacity ? s->pictCapacity : 4096;
    while (capacity < s->pictLength + n) capacity *= 2;
    auto* grown = static_cast<char*>(RTP_F_Alloc(context, capacity));
    if (!grown) return;
    if (s->pictData) std::memcpy(grown, s->pictData, s->pictLength);
    RTP_F_Free(context, s->pictData);
    s->pictData = grown;
    s->pictCapacity = capacity;
  }
  std::memcpy(s->pictData + s->pictLength, bytes, n);
  s->pictLength += n;
}

// The runs of one picture add up in pictData until RTP_F_EndPicture uses them. A blank hex run
// returns before contentSeen is set, so line ends between the digits do not count as content; in
// binary data blank bytes are kept, as they may belong to the image.
void RTP_F_WritePicture(CnvContext* context, const char* data, int32_t length, int16_t binary) {
  RtpState* s = RTP_F_State(context);
  if (length <= 0 || (!binary && blankRun(data, length))) return;
  // Only the outermost picture is written.
  if (s->pictures >= 2) return;
  s->contentSeen = 1;
  s->skipNextParagraph = 0;
  if (binary) {
    collect(context, s, data, static_cast<uint32_t>(length));
    return;
  }
  const char* end = nullptr;
  CtmText* bytes = CTM_F_HexToData(context, data, &end);
  if (!bytes) return;
  // The decoded record hangs on the state while collect allocates, so it can still be reached if
  // that call unwinds.
  s->hexRecord = bytes;
  collect(context, s, bytes->text, static_cast<uint32_t>(bytes->length));
  s->hexRecord = nullptr;
  RTP_F_Free(context, const_cast<char*>(bytes->text));
  RTP_F_Free(context, bytes);
}

// The directory the pictures are written to; when its name cannot be kept it is made again in native for
// each picture, so that no picture lands in the current directory instead.
static const char* imageDirectory(CnvContext* context, RtpState* s, char (&native)[CsiSpecSize]) {
  // A settled answer is kept, even the answer that there is no directory, so a missing option
  // value is signalled once and not for each picture.
  if (s->imageDirRead) return s->imageDir ? s->imageDir : "";
  CboOption* o = CBO_F_GetOption(context, OptImagePath, 1);
  if (!o) {
    s->imageDirRead = 1;
    return "";
  }
  const char* value = CBO_F_OptionValue(context, o);
  if (!value || !*value) {
    s->imageDirRead = 1;
    CMS_F_Signal(context, &RTP__MISSVAL, CBO_F_OptionKeyword(OptImagePath));
    return "";
  }
  if (!CSI_F_NativeFileSpec(native, value)) {
    s->imageDirRead = 1;
    return "";
  }
  size_t n = std::strlen(native);
  // The directory is joined to the file name directly, so it ends with its separator.
  if (n > 0 && n + 1 < sizeof native && native[n - 1] != '/') {
    // The condition above leaves room for two bytes here, the separator and the terminator.
    native[n++] = '/';
    native[n] = 0;
  }
  s->imageDir = RTP_F_KeepName(context, native, static_cast<uint32_t>(n));
  // This points into the caller's buffer and is valid as long as that buffer is.
  if (!s->imageDir) return native;
  s->imageDirRead = 1;
  return s->imageDir;
}

// Takes up to five characters of the file name, ending at its first dot: /docs/report.rtf gives
// repor, a.b.rtf gives a. A null source gives an empty stem. The caller's array needs six bytes.
static void sourceStem(const char* source, char* stem) {
  const char* base = source ? std::strrchr(source, '/') : nullptr;
  base = base ? base + 1 : (source ? source : "");
  int32_t n = 0;
  while (base[n] && base[n] != '.' && n < NameSourceChars) ++n;
  std::memcpy(stem, base, static_cast<size_t>(n));
  stem[n] = 0;
}

// Returns null, after a signal, when the file cannot be created or written; RTP_F_EndPicture then
// emits nothing.
static CtmNode* imageFile(CnvContext* context, RtpState* s, const RtpPictSettings& p) {
  char stem[NameSourceChars + 1];
  sourceStem(s->sourceName, stem);
  // The dot, three letters and the terminator fill the array exactly: PICT gives .pic, WMF gives
  // .wmf.
  char type[NameKindChars + 2] = ".";
  int32_t k = 0;
  for (; p.kind[k] && k < NameKindChars; ++k)
    type[k + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(p.kind[k])));
  type[k + 1] = 0;
  char name[CsiSpecSize], directory[CsiSpecSize];
  // A name that is taken, by another document's pictures or an earlier run, moves the counter on.
  CeiNamePattern pattern{imageDirectory(context, s, directory), stem, "", type, NameCounterDigits, 0};
  uint32_t counter = s->imageCounter < 0 ? 0 : static_cast<uint32_t>(s->imageCounter);
  // Cleared so that an old error is not reported below. If creation fails without setting errno,
  // the message uses EEXIST.
  errno = 0;
  FILE* file = CEI_F_CreateFile(context, pattern, &counter, name, sizeof name);
  // Kept even after a failure, so the next picture goes on from this count instead of searching
  // from zero.
  s->imageCounter = static_cast<int32_t>(counter);
  if (!file) {
    CMS_F_Signal(context, &RTP__IMGFILERR, name, CSI_F_ErrorText(errno ? errno : EEXIST));
    return nullptr;
  }
  // A PICT is wrapped as MacBinary, which carries a file type and creator; other kinds are written
  // as bare bytes.
  int error = p.kind == kindPict
                  ? CSI_F_WriteMacBinaryTo(file, name, stem, "PICT", "MDRW", 0, 0, s->pictData, s->pictLength)
                  : CSI_F_WriteBinaryTo(file, 0, s->pictData, s->pictLength);
  if (error) {
    CMS_F_Signal(context, &RTP__IMGFILERR, name, CSI_F_ErrorText(error));
    return nullptr;
  }
  CMS_F_Signal(context, &RTP__IMGFILCREAT, p.kind, name);
  return CTM_F_CreateImageCopy(context, name, p.kind, p.heightGoal, p.widthGoal, 0);
}

static CtmNode* inlineImage(CnvContext* context, RtpState* s, const RtpPictSettings& p) {
  auto* data = static_cast<CtmText*>(RTP_F_Alloc(context, sizeof(CtmText)));
  if (!data) return nullptr;
  // The bytes stay the state's until a node owns them.
  data->length = static_cast<int32_t>(s->pictLength);
  data->flags = CtmTextOwned;
  s->pictRecord = data;
  CtmNode* node = CTM_F_CreateImage(context, nullptr, data, p.kind, p.heightGoal, p.widthGoal, 0);
  s->pictRecord = nullptr;
  if (!node || !node->object) {
    RTP_F_Free(context, data);
    return node;
  }
  data->text = s->pictData;
  // The state gives up the buffer and its capacity, so the next collect allocates a new one
  // instead of writing into bytes the node now owns.
  s->pictData = nullptr;
  s->pictLength = s->pictCapacity = 0;
  return node;
}

// The picture lands in the text around its group. The closing group is given back to the state even
// when the emission unwinds, else the release, which frees the groups from the state's one up, loses it.
static void emitAround(CnvContext* context, RtpState* s, RtpGroup* group, CtmNode* node) {
  struct Restore {
    RtpState* s;
    RtpGroup* saved;
    ~Restore() { s->group = saved; }
  } restore{s, s->group};
  // A group without a parent takes the picture itself.
  s->group = group->parent ? group->parent : group;
  RTP_F_EmitAny(context, node);
}

// Bytes without a kind are signalled and dropped. Closing a nested picture just lowers the count,
// and the outer picture's bytes stay as they are.
void RTP_F_EndPicture(CnvContext* context, RtpGroup* group) {
  RtpState* s = RTP_F_State(context);
  if (s->pictures == 1 && s->pictLength > 0) {
    const RtpPictSettings& p = group->pict;
    CtmNode* node = nullptr;
    if (!p.kind)
      CMS_F_Signal(context, &RTP__PICTNOKIND);
    else if (CBO_F_GetOption(context, OptInlineImage, 1))
      node = inlineImage(context, s, p);
    else
      node = imageFile(context, s, p);
    if (node) emitAround(context, s, group, node);
  }
  // Setting the length to zero keeps the buffer for the next picture. This comes before the
  // decrement, because a count of one is what identifies the outermost picture.
  if (s->pictures == 1) s->pictLength = 0;
  if (s->pictures > 0) --s->pictures;
}

// Turns the field groups around the word into a collector for the file name. The climb stops below
// the outermost field group if there is more than one: of three nested field groups the inner two
// change, and a lone one changes itself. Sizes are cleared so that none carries over from earlier
// words.
int16_t RTP_F_DoIncludePicture(CnvContext* context, const RtpCtlWord*, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (g->destination != DestField) return g->destination;
  RtpGroup* last = g;
  for (RtpGroup* h = g; h; h = h->parent) {
    h->destination = DestIncludePicture;
    h->pict.widthGoal = h->pict.heightGoal = CtmMissing32;
    last = h;
    if (!h->parent || h->parent->destination != DestField || !h->parent->parent ||
        h->parent->parent->destination != DestField)
      break;
  }
  // The action goes on the highest changed group, so the name is complete, inner groups included,
  // when it runs.
  last->closeAction = RTP_F_EndIncludePicture;
  ++s->pictures;
  s->nameLength = 0;
  return g->destination;
}

static bool endsWithIgnoringCase(const char* text, const char* suffix) {
  size_t n = std::strlen(text), m = std::strlen(suffix);
  if (m > n) return false;
  for (size_t i = 0; i < m; ++i)
    if (std::tolower(static_cast<unsigned char>(text[n - m + i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

// The part must be given in lower case, since lowering is applied to the text alone.
static bool containsIgnoringCase(const char* text, const char* part) {
  size_t m = std::strlen(part);
  for (; *text; ++text) {
    size_t i = 0;
    while (i < m && text[i] && std::tolower(static_cast<unsigned char>(text[i])) == part[i]) ++i;
    if (i == m) return true;
  }
  return false;
}

// Builds the image node from the collected field text. An empty name yields no node, but the
// nesting count is lowered first in either case.
void RTP_F_EndIncludePicture(CnvContext* context, RtpGroup* group) {
  RtpState* s = RTP_F_State(context);
  if (s->pictures > 0) --s->pictures;
  s->fieldResultReplaced = 1;
  s->nameBuffer[s->nameLength < RtpIndexSize ? s->nameLength : RtpIndexSize - 1] = 0;
  s->nameLength = 0;
  const char* p = s->nameBuffer;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  char spec[RtpIndexSize];
  int32_t n = 0;
  // A quoted name runs to the next quote and may hold blanks; an unquoted one ends at the first
  // blank. From "my pic.eps" followed by switches, my pic.eps remains.
  bool quoted = *p == '"';
  if (quoted) ++p;
  while (*p && (quoted ? *p != '"' : *p != ' ') && n < RtpIndexSize - 1) spec[n++] = *p++;
  spec[n] = 0;
  if (n == 0) return;
  CsiSpecParts* parts = static_cast<CsiSpecParts*>(RTP_F_Alloc(context, sizeof(CsiSpecParts)));
  if (!parts) return;
  CSI_F_SplitFileSpec(spec, parts->node, parts->device, parts->directory, parts->name, parts->type, parts->version);
  // TIFF stands for any type not matched below, including a name with no type.
  const char* format = "TIFF";
  if (endsWithIgnoringCase(parts->type, ".ps") || endsWithIgnoringCase(parts->type, ".eps"))
    format = "EPS";
  else if (containsIgnoringCase(parts->type, ".pcx"))
    format = "PCX";
  char file[3 * CsiPartSize];
  // Node, device and version are left out of the name the image refers to.
  std::snprintf(file, sizeof file, "%s%s%s", parts->directory, parts->name, parts->type);
  RTP_F_Free(context, parts);
  CtmNode* node = CTM_F_CreateImageCopy(context, file, format, group->pict.heightGoal, group->pict.widthGoal, 0);
  emitAround(context, s, group, node);
}
