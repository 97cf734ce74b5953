// Pre-pass: pictures recorded as external references, the document information and variable references.
#include <cstdio>
#include <cstring>
#include <string>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddx.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

CMS_MESSAGE(DDB__ImgInline, SevWarning, CmsScreenLog, 0, "Picture without a file name skipped");
CMS_MESSAGE(DDB__ImgOutside, SevWarning, CmsScreenLog, 0,
            "Picture \"%s\" left out: its file is a link that leaves the directory it is looked up in");
CMS_MESSAGE(DDB__TtlNum, SevWarning, CmsScreenLog, 0, "Title number %ld taken as %ld");

static const char sourceFile[] = "ddif/ddb_image";

static_assert(sizeof(CeiImage) == sizeof(CtmImage), "an Image object is an image descriptor");

struct ImageFormatRow {
  const char* treeName;  // null: any other format
  const char* recorded;
  const char* fileType;
  bool convert;
  unsigned l, r;
  int t;
};

// A metafile is referred to as the file it is, in the format that names it (3): no service turns it into
// the ".ucv" file the other rows name, so a reference to one would lose the picture.
// tree name     recorded     file type  convert  L  R  T
static constexpr ImageFormatRow imageFormats[] = {
    {nullptr,    "DDIF",     ".ddif", false, 1, 0, 0},
    {"CGM",      "CGM",      ".ucv",  false, 1, 0, 0},
    {"DDIF-BM",  "DDIF-BM",  ".img",  false, 2, 0, 0},
    {"EPS",      "EPS",      ".ps",   false, 0, 1, 1},
    {"EPSI",     "EPSI",     ".ps",   false, 0, 1, 1},
    {"MacPaint", "MacPaint", ".ucv",  false, 1, 0, 0},
    {"PICT",     "DDIF",     ".ddif", true,  1, 0, 0},
    {"PCL",      "PCL",      ".ucv",  false, 1, 0, 0},
    {"PCX",      "PCX",      ".ucv",  false, 1, 0, 0},
    {"TIFF",     "DDIF-BM",  ".img",  true,  2, 0, 0},
    {"WMF",      "WMF",      ".wmf",  false, 3, 0, 0},
    {"WBM",      "WBM",      ".ucv",  false, 1, 0, 0},
};
static_assert(sizeof imageFormats / sizeof imageFormats[0] == 12, "the picture formats have 12 rows");

static const ImageFormatRow& formatRow(const char* name) {
  for (const ImageFormatRow& row : imageFormats)
    if (row.treeName && name && std::strcmp(row.treeName, name) == 0) return row;
  return imageFormats[0];
}

struct SpecParts {
  char node[CsiPartSize], device[CsiPartSize], directory[CsiPartSize], name[CsiPartSize], type[CsiPartSize],
      version[CsiPartSize];
};

static void split(const char* spec, SpecParts* p) {
  CSI_F_SplitFileSpec(spec, p->node, p->device, p->directory, p->name, p->type, p->version);
}

static void reference(FrontEndState* s, NodeRecord* r, const std::string& name, int t) {
  int16_t number = 0;
  DDI_F_ExternalRef(s->builder, &number, name.c_str(), 0, static_cast<int16_t>(t));
  if (r && r->attributes) r->attributes->contentValue = number;
}

// The picture is converted to the recorded format; the reference names the target file even when the
// conversion fails, as the conversion has reported that.
static void convertedReference(FrontEndState* s, CtmImage* image, NodeRecord* r, const ImageFormatRow& row,
                               const char* file) {
  CnvContext* context = s->context;
  SpecParts parts;
  split(file, &parts);
  std::string targetName = std::string(parts.name) + row.fileType;
  CeiImage source{};
  std::memcpy(&source, image, sizeof source);
  source.fileName = const_cast<char*>(file);
  source.flags &= CeiOwnsData;  // the node keeps its texts
  CeiImage target{};
  target.fileName = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDB), static_cast<uint32_t>(targetName.size() + 1)));
  if (!target.fileName) return;
  std::memcpy(target.fileName, targetName.c_str(), targetName.size() + 1);
  target.formatName = const_cast<char*>(row.recorded);
  target.height = image->height;
  target.width = image->width;
  target.flags = CeiOwnsFileName;
  // The names the conversion leaves are given back also when the reference's toolkit call unwinds.
  auto held = DDX_F_Hold([&] {
    if ((source.flags & CeiOwnsFileName) && source.fileName != file)
      CBO_F_Free(context, source.fileName, sourceFile, __LINE__);
    if ((target.flags & CeiOwnsFileName) && target.fileName) CBO_F_Free(context, target.fileName, sourceFile, __LINE__);
    if ((target.flags & CeiOwnsFormatName) && target.formatName)
      CBO_F_Free(context, target.formatName, sourceFile, __LINE__);
  });
  CEI_F_ConvertImage(context, &source, &target, nullptr, nullptr, 0, row.recorded, nullptr);
  SpecParts done;
  split(target.fileName, &done);
  reference(s, r, std::string(done.node) + done.device + done.directory + done.name + row.fileType, row.t);
}

static void plainReference(FrontEndState* s, NodeRecord* r, const ImageFormatRow& row, const char* file) {
  std::string name = file;
  if (std::strcmp(row.fileType, ".ucv") == 0) {
    SpecParts p;
    split(name.c_str(), &p);
    name = std::string(p.node) + p.device + p.directory + p.name + row.fileType + p.version;
  }
  reference(s, r, name, row.t);
}

// Where the files a document names are looked up: the ImagePath directory when the user gives one,
// else the source document's own directory; native, ending in its separator.
static std::string namedFileDirectory(FrontEndState* s) {
  CboOption* rec = CBO_F_GetOption(s->context, OptImagePath, 1);
  const char* path = rec ? CBO_F_OptionValue(s->context, rec) : nullptr;
  std::string dir;
  if (path && *path) {
    char native[CsiSpecSize];
    dir = CSI_F_NativeName(native, path);
  } else if (s->sourceName) {
    dir = s->sourceName;
    size_t slash = dir.rfind('/');
    dir.erase(slash == std::string::npos ? 0 : slash + 1);
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

void DDB_F_Graphic(CtmNode* node, FrontEndState* s) {
  auto* image = static_cast<CtmImage*>(node->object);
  NodeRecord* r = DDB_F_NodeRecord(s, node);
  if (r && r->attributes) r->attributes->contentValue = 0;
  if (!image) return;
  const ImageFormatRow& row = formatRow(image->formatName);
  unsigned k = image->height == CtmMissing32 || image->width == CtmMissing32 ? 1 : 0;
  char label[64];
  std::snprintf(label, sizeof label, "L:%u R:%u K:%u T:%d", row.l, row.r, k, row.t);
  CTM_F_ReplaceLabel(s->context, node, label);
  // A picture kept in the document has no file to refer to.
  if (!image->fileName || !*image->fileName) {
    CMS_F_Signal(s->context, &DDB__ImgInline);
    return;
  }
  if (!s->builder) return;
  CnvContext* context = s->context;
  // A file the reader made is referred to as made; a file the document names is looked up.
  char* named = nullptr;
  if (!CEI_F_Created(context, image->fileName)) {
    bool outside = false;
    named = CEI_F_NamedFile(context, image->fileName, namedFileDirectory(s).c_str(), &outside);
    if (!named) {
      if (outside)
        CMS_F_Signal(context, &DDB__ImgOutside, image->fileName);
      else
        CMS_F_Signal(context, &DDB__ImgInline);
      return;
    }
  }
  auto held = DDX_F_Hold([&] {
    if (named) CBO_F_Free(context, named, sourceFile, __LINE__);
  });
  const char* file = named ? named : image->fileName;
  if (row.convert)
    convertedReference(s, image, r, row, file);
  else
    plainReference(s, r, row, file);
}

uint32_t DDB_F_PictureReference(const NodeRecord* r) {
  return r && r->attributes ? static_cast<uint32_t>(r->attributes->contentValue) : 0;
}

// ---- Document information ----

enum : int { MostInfoTexts = DdifInfoCount };

static void addText(const char** list, int* n, const char* text) {
  if (text && *text && *n < MostInfoTexts) list[(*n)++] = text;
}

void DDB_F_PreDescriptor(CtmNode* node, FrontEndState* s) {
  const auto* d = static_cast<const CtmSubtreeDescriptor*>(node->object);
  if (!d || !s->builder) return;
  const char* first[MostInfoTexts + 1] = {};
  int n = 0;
  const char* texts[MostInfoTexts] = {d->parserName, d->formatName, d->operatorName, d->author};
  static_assert(DdifInfoAuthor == MostInfoTexts - 1, "the author comes last");
  // Before an author each text holds its place, empty or not: the back end takes the author from the fourth.
  bool author = d->author && *d->author;
  for (const char* text : texts) {
    if (author && !(text && *text))
      first[n++] = "";
    else
      addText(first, &n, text);
  }
  const char* second[2] = {d->title && *d->title ? d->title : nullptr, nullptr};
  const char* third[2] = {d->subject && *d->subject ? d->subject : nullptr, nullptr};
  char* date = DDU_F_TimeStamp(s->context, static_cast<time_t>(d->creationTime));
  auto held = DDX_F_Hold([&] {
    if (date) CBO_F_Free(s->context, date, sourceFile, __LINE__);
  });
  DDI_F_HeaderInfo(s->builder, first, date, second, third);
}

// ---- Variable references ----

static void insertTypeDef(DdifBuilder* b, CdaHandle type) {
  if (!type) return;
  DDI_F_InsertHandle(b, type, b->lastTypeDef);
  b->lastTypeDef = type;
}

void DDB_F_PreVarRef(CtmNode* node, FrontEndState* s) {
  DdifBuilder* b = s->builder;
  if (!b) return;
  if (!s->flowOpen) {
    insertTypeDef(b, DDI_F_TypeDefinition(b, DdifNameFlow, DdifNameFlowBody, DdifNameClassText, 0, DdifNameFlowKind,
                                          DdifNameMainFlowVariable, nullptr, 1));
    s->flowOpen = 1;
  }
  const auto* v = static_cast<const CtmVarRef*>(node->object);
  if (!v || v->standardVariable != CtmVarHeaderLevelNumber) return;
  int32_t last = v->value;
  // The number comes from the document: title segments are made only for the levels that have titles.
  if (last > DdbLastTitleLevel) {
    CMS_F_Signal(s->context, &DDB__TtlNum, static_cast<long>(last), static_cast<long>(DdbLastTitleLevel));
    last = DdbLastTitleLevel;
  }
  for (int32_t n = s->titleCount + 1; n <= last; ++n) {
    char name[48], kind[48], variable[48];
    std::snprintf(name, sizeof name, DdifPatternTitleType, static_cast<unsigned long>(n));
    std::snprintf(kind, sizeof kind, DdifPatternTitleTypeKind, static_cast<unsigned long>(n));
    std::snprintf(variable, sizeof variable, DdifPatternTitleVariable, static_cast<unsigned long>(n));
    insertTypeDef(b, DDI_F_TypeDefinition(b, name, nullptr, nullptr, 4, kind, variable, nullptr, 1));
    s->titleCount = n;
  }
}
