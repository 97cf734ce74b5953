// Recording back end: pulls the document from the kernel and records every answer it gets.
#include "platform/cda/ddv.h"
#include "tests/doubles/doubles.h"

// Lives as long as the library stays loaded: calls, options and pulls add up over successive
// conversions until RECORDBE_F_Reset, while marker and destinationName hold the latest value seen.
static BackEndRecord record;
static unsigned extraPulls = 2;

// A front end that never ends the document must not keep the back end pulling for ever.
enum : size_t { PullMax = 10000 };
enum : uint32_t { BackEndMarker = 1 };

DOUBLE_API void RECORDBE_F_Reset(unsigned extra) {
  // Assigning a fresh record keeps references from RECORDBE_F_Record valid, but what they show
  // changes.
  record = BackEndRecord{};
  extraPulls = extra;
}

DOUBLE_API const BackEndRecord& RECORDBE_F_Record() { return record; }

// Copies by length, so the text outlives the root. An item that cannot be located and an empty one
// both give an empty string.
static std::string itemText(CdaHandle root, CdaHandle aggregate, uint32_t item) {
  void* address = nullptr;
  uint32_t length = 0, addInfo = 0;
  if (CDALOCATEITEM(root, aggregate, item, &address, &length, 0, &addInfo) != ConvNormal) return std::string();
  return std::string(static_cast<const char*>(address), length);
}

static RecordedPull pull(CdaHandle root, uint32_t context) {
  RecordedPull p{};
  // The branches below look at the type alone, so a segment or text that comes with a note or a
  // failing status is read as well.
  p.status = CDACONVERTAGGREGATE(root, context, &p.handle, &p.type);
  if (p.type == DdifAggSegment) {
    p.text = itemText(root, p.handle, DdifItemSegmentTypeName);
    CdaHandle definition = 0;
    // SCRIPTFE names a segment "Segment 2" and its definition "SEGMENT 2", so a match here needs a
    // lookup that ignores case.
    p.definitionFound = CDAFINDDEFINITION(root, DdifAggTypeDefinition, static_cast<uint32_t>(p.text.size()),
                                          p.text.c_str(), &definition) == ConvNormal;
  } else if (p.type == DdifAggText) {
    p.text = itemText(root, p.handle, DdifItemTextContent);
  }
  return p;
}

extern "C" DOUBLE_API CdaStatus RECORDBE(const uint32_t* one, const ItemListEntry* items, void*,
                                         const uint32_t* kernelContext, void*) {
  ++record.entryCalls;
  record.marker = one ? *one : 0;
  for (const ItemListEntry* e = items; e && e->code != ItemEnd; ++e) {
    std::string text(static_cast<const char*>(e->address), e->length);
    if (e->code == ItemOptionText) record.options.push_back(text);
    if (e->code == ItemDestinationName) record.destinationName = text;
  }
  // Checked after the arguments are recorded, so a rejected call still shows in the record.
  if (record.marker != BackEndMarker) return ConvBadRootArgument;
  const ItemListEntry options[] = {{0, RootOptionOne, nullptr}, {0, RootOption0A04, nullptr}, {0, ItemEnd, nullptr}};
  CdaHandle root = 0;
  CdaStatus status = CDACREATEROOTAGGREGATE(0, 0, 0, options, DdifAggRoot, &root);
  if (!CDA_F_Success(status)) return status;
  CdaStatus ending = ConvNormal;
  unsigned after = 0;
  for (size_t n = 0; n < PullMax; ++n) {
    RecordedPull p = pull(root, *kernelContext);
    record.pulls.push_back(p);
    // A real back end takes the two notes where it expects ConvNormal.
    if (p.status == ConvNormal || p.status == ConvConvertNote1 || p.status == ConvConvertNote2) continue;
    // The first failing status decides the result; answers to later pulls are recorded but cannot
    // change it.
    if (ending == ConvNormal) ending = p.status;
    // With extraPulls 2, after is 0, 1 and 2 at three failing answers and the third breaks: the
    // first failure plus two more.
    if (after++ >= extraPulls) break;
  }
  CDADELETEROOTAGGREGATE(root);
  return ending == ConvEndOfDocument ? ConvNormal : ending;
}

extern "C" DOUBLE_API int WEP(int) { return 1; }
