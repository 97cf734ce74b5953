// Tests of page geometries and galleys: the definition hash, galleys read from their aggregates, the page
// format, numbered instances and the frame galley lookup.
#include <cstring>
#include <string>

#include "tests/ddp/attr_fixture.h"

namespace attr {
namespace {

struct Pages : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    // Coordinates are stored at 72000 to the inch, so at 1200 units to the inch each unit read
    // becomes 60: 1200 is stored as 72000 and 9000 as 540000.
    attributes().unitsPerInch = 1200;
  }
  void TearDown() override {
    // This comes before the fixture's own teardown because the call still works through state.
    DDD_F_FreeGeometries(&state, &geometries);
    Fixture::TearDown();
  }
  DdpPageGeometry* geometries = nullptr;
  // Each new geometry goes to the front of the geometries list, from which TearDown releases it. A
  // test that calls DDD_F_NewPageGeometry directly has to hang the result on some other list
  // itself.
  DdpPageGeometry* geometry() {
    DdpPageGeometry* g = DDD_F_NewPageGeometry(&state, 0);
    g->next = geometries;
    geometries = g;
    return g;
  }
  // A galley aggregate named name (none when empty) with the rectangle, in 1200ths of an inch.
  CdaHandle galley(const std::string& name, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    CdaHandle g = make(DdifAggGalley);
    if (!name.empty()) text(g, DdifItemGalleyName, name);
    // Each edge is a pair of items: the kind at the listed number and the value at the number
    // after it. The order is left, lower, right, upper, with y growing upwards.
    const uint32_t kinds[] = {DdifItemGalleyMeasure2, DdifItemGalleyMeasure4, DdifItemGalleyMeasure6,
                              DdifItemGalleyMeasure8};
    const int32_t values[] = {x1, y1, x2, y2};
    for (int i = 0; i < 4; ++i) {
      number(g, kinds[i], 0);
      number(g, kinds[i] + 1, values[i]);
    }
    return g;
  }
  // The aggregate and the region type reach DDA_F_AppendGalley through state, not as arguments.
  // The region type is written on every call, so a running head's 2 does not carry over to the
  // galley appended next.
  void append(DdpPageGeometry* g, CdaHandle aggregate, int32_t region = 0) {
    attributes().regionType = region;
    state.aggregate = aggregate;
    DDA_F_AppendGalley(&state, g);
  }
  // An entry in the hash under a name of its own.
  DdpHashEntry* enter(const char* name) {
    DdpHashEntry* e = DDD_F_NewHashEntry(&state);
    // The entry borrows the pointer, so the name has to outlive it; the callers pass string
    // literals. The entry has no galley or geometry set here, which is enough for testing lookups.
    e->name = name;
    DDD_F_HashInsert(&state, e);
    return e;
  }
};

TEST_F(Pages, HashBuckets) {
  struct Case {
    const char* name;
    int32_t bucket;
  };
  // In the second case the byte 0xC1 counts as a signed char, 193 - 256 = -63, so the bucket has
  // to come out right for a negative sum too.
  const Case cases[] = {
      {"A", 1 * 32 + 2},     // the sum 65
      {"\xC1", 1 * 32 + 30},  // a byte above 0x7F lowers the key: -63
      {"a", 1 * 32 + 2},     // small letters sum as capitals
  };
  for (const Case& c : cases) EXPECT_EQ(DDD_F_HashBucket(c.name, static_cast<uint32_t>(std::strlen(c.name))), c.bucket) << c.name;
  // The key is a sum over the characters, so names made of the same letters share a bucket. A
  // lookup therefore has to compare the names themselves as well.
  EXPECT_EQ(DDD_F_HashBucket("GA1", 3), DDD_F_HashBucket("1AG", 3)) << "the same letters in another order";
}

TEST_F(Pages, LookupIgnoresCaseAndNeedsEqualLength) {
  DdpHashEntry* mixed = enter("Body.Gly");
  DdpHashEntry* g1 = enter("G1");
  DdpHashEntry* g10 = enter("G10");
  // A capitalised lookup of a mixed-case entry: this missed it, as the two keys fell in different buckets.
  EXPECT_EQ(DDD_F_HashLookup(&state, "BODY.GLY", 8), mixed);
  EXPECT_EQ(DDD_F_HashLookup(&state, "g1", 2), g1);
  EXPECT_EQ(DDD_F_HashLookup(&state, "G10", 3), g10);
  // The length argument bounds the name, not the terminator: "G1" with length 1 asks for "G",
  // which must not match an entry that merely starts with it.
  EXPECT_EQ(DDD_F_HashLookup(&state, "G1", 1), nullptr) << "\"G\" is no galley";
  // A duplicate name is accepted, and the older entry stays in the hash behind the newer one.
  DdpHashEntry* later = enter("G1");
  EXPECT_EQ(DDD_F_HashLookup(&state, "G1", 2), later) << "a later entry hides an earlier one";
}

TEST_F(Pages, GalleysWidenTheTextAreaOfTheirGeometry) {
  DdpPageGeometry* g = geometry();
  append(g, galley("Body", 1200, 1200, 6000, 9000));
  EXPECT_EQ(g->left, 72000);
  EXPECT_EQ(g->lower, 72000);
  EXPECT_EQ(g->right, 360000);
  EXPECT_EQ(g->upper, 540000);
  // A running head (region type 2) is found by name but leaves the text area alone.
  append(g, galley("Head", 600, 9000, 7000, 10000), 2);
  // Had the head counted, the upper edge would now be 10000 * 60 = 600000 and the left one 600 *
  // 60 = 36000.
  EXPECT_EQ(g->upper, 540000);
  EXPECT_EQ(g->left, 72000);
  ASSERT_NE(DDD_F_HashLookup(&state, "Head", 4), nullptr);
  EXPECT_EQ(DDD_F_HashLookup(&state, "Head", 4)->geometry, g);
  append(g, galley("Wide", 600, 600, 7000, 9500));
  // The area is the union of the galleys counted so far, and this one reaches past all four edges:
  // the left goes from 72000 to 600 * 60 = 36000, the upper from 540000 to 9500 * 60 = 570000.
  EXPECT_EQ(g->left, 36000);
  EXPECT_EQ(g->lower, 36000);
  EXPECT_EQ(g->right, 420000);
  EXPECT_EQ(g->upper, 570000);
  // A nameless galley stays in its geometry, without a hash entry.
  append(g, galley("", 0, 0, 100, 100));
  EXPECT_EQ(g->lastGalley->name, nullptr);
  int galleys = 0;
  for (DdpGalley* x = g->firstGalley; x; x = x->next) ++galleys;
  EXPECT_EQ(galleys, 4);
  EXPECT_EQ(g->firstGalley->flowKind, 1);
  // The list keeps the order of appending, so the second galley is the head. It holds attributes
  // of its own: its region type is still 2 although later calls set the shared one back to 0.
  EXPECT_EQ(g->firstGalley->next->attributes.regionType, 2);
}

TEST_F(Pages, PageFormat) {
  CdaHandle layout = make(DdifAggPageLayout);
  auto element = [&](const char* name, int32_t kind) {
    CdaHandle p = make(DdifAggPrivate);
    text(p, DdifItemPrivateName, name);
    number(p, DdifItemPrivateKind, kind);
    return p;
  };
  CdaHandle fmt = element("Write$PG_FMT", DdifPrivateString), next = element("VNDR$PG_NXT", DdifPrivateString);
  CdaHandle style = element("Write$PG_NSTY", DdifPrivateInteger), first = element("Write$PG_FR", DdifPrivateBoolean);
  // The last element repeats the number style's name but has the string kind. It stands at the end
  // of the chain, so it would overwrite the 2 read before it if the kind were not checked.
  CdaHandle nobreak = element("VNDR$PG_NOBREAK", DdifPrivateBoolean), wrong = element("Write$PG_NSTY", DdifPrivateString);
  text(fmt, DdifItemPrivateValue, "Page #");
  text(next, DdifItemPrivateValue, "Other");
  number(style, DdifItemPrivateValue, 2);
  // A boolean other than 0 and 1 is given on purpose: the 3 has to arrive as 1 in pageFr.
  number(first, DdifItemPrivateValue, 3);
  number(nobreak, DdifItemPrivateValue, 1);
  text(wrong, DdifItemPrivateValue, "x");
  chain(layout, DdifItemPageLayoutPrivate, {fmt, next, style, first, nobreak, wrong});
  state.aggregate = layout;
  DDA_F_ReadPageFormat(&state);
  // Reading walks through the private elements by way of state.aggregate, so it has to put the
  // layout back for the caller.
  EXPECT_EQ(state.aggregate, layout);
  EXPECT_STREQ(attributes().pageFormat, "Page #");
  EXPECT_STREQ(attributes().nextPage, "Other");
  EXPECT_EQ(attributes().pageNumberStyle, DDD_F_NumberStyle(2));
  EXPECT_EQ(attributes().pageFr, 1);
  EXPECT_EQ(attributes().noPageBreak, 1);
}

TEST_F(Pages, TheSecondInstanceOfAIsA2WithItsGalleyG2) {
  DdpPageGeometry* a = geometry();
  a->name = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDD), 2));
  std::strcpy(a->name, "A");
  a->instantiable = 1;
  a->side = 2;
  a->height = 841890;
  append(a, galley("G", 1200, 1200, 6000, 9000));
  DdpHashEntry* g = DDD_F_HashLookup(&state, "G", 1);
  ASSERT_NE(g, nullptr);
  // The count is already 2 when the copy is made, and both the page and its galley take the suffix
  // "-2".
  a->instanceCount = 2;
  DdpPageGeometry* copy = DDD_F_CopyPageDef(&state, a, g, 1);
  ASSERT_NE(copy, nullptr);
  // The copy is not on any list the test releases, so it is linked in here for TearDown.
  copy->next = geometries;
  geometries = copy;
  EXPECT_STREQ(copy->name, "A-2");
  // The original can be instantiated but its instance cannot, so this flag must not be copied
  // along with the measures.
  EXPECT_EQ(copy->instantiable, 0);
  EXPECT_EQ(copy->firstPageCode, 1) << "side 2";
  EXPECT_EQ(copy->height, 841890);
  ASSERT_NE(copy->firstGalley, nullptr);
  EXPECT_STREQ(copy->firstGalley->name, "G-2");
  // Besides copying the page, the call makes the copy of the galley passed in the current one, so
  // that text flows on into the new page. That entry is also the one the hash returns for "G-2".
  ASSERT_NE(state.currentGalley, nullptr);
  EXPECT_EQ(state.currentGalley->galley, copy->firstGalley);
  EXPECT_EQ(state.currentGalley->geometry, copy);
  EXPECT_EQ(DDD_F_HashLookup(&state, "G-2", 3), state.currentGalley);
  // An unset top margin has to count as 0 here, not enter the subtraction as the unset value.
  EXPECT_EQ(DDD_F_UsableHeight(copy), 841890) << "no top margin yet";
  copy->topMargin = 72270;
  EXPECT_EQ(DDD_F_UsableHeight(copy), 841890 - 72270);
}

TEST_F(Pages, LayoutOrderOfGalleys) {
  auto galleyAt = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    DdpGalley g{};
    g.x1 = x1, g.y1 = y1, g.x2 = x2, g.y2 = y2;
    return g;
  };
  struct Case {
    DdpGalley a, b;
    bool before;
    const char* why;
  };
  const Case cases[] = {
      {galleyAt(0, 0, 10, 500), galleyAt(0, 0, 10, 400), true, "higher first"},
      {galleyAt(300, 0, 400, 500), galleyAt(100, 0, 200, 530), false, "upper edges within 50: the left edge decides"},
      {galleyAt(100, 0, 200, 530), galleyAt(300, 0, 400, 500), true, "the same two the other way"},
      {galleyAt(100, 0, 200, 500), galleyAt(120, 0, 200, 500), true, "all within 50: then exactly"},
      {galleyAt(100, 0, 200, 500), galleyAt(100, 0, 200, 500), false, "equal galleys: neither first"},
      {galleyAt(100, 0, 200, DdpUnset32), galleyAt(100, 0, 200, 500), false, "an unset edge is below any set one"},
  };
  // Second case: the upper edges 500 and 530 differ by 30, so the left edges 300 and 100 decide.
  // Fourth case: these differ by only 20 as well, so exact values decide. Equal galleys give false
  // both ways, as a strict order needs.
  for (const Case& c : cases) EXPECT_EQ(DDD_F_SameGalleyOrder(&c.a, &c.b), c.before) << c.why;
  DdpPageGeometry* g = geometry();
  append(g, galley("Right", 4000, 1200, 6000, 9000));
  append(g, galley("Left", 1200, 1200, 3000, 9000));
  // "Left" was appended second but comes first, since both upper edges are equal and its left edge
  // is smaller.
  DdpGalley* first = DDD_F_NextGalley(&state, g, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "Left");
  // DDD_F_NextGalley does not mark what it returns. Until the caller sets used, it gives the same
  // galley again, as the two calls for "Right" below show.
  first->used = 1;
  EXPECT_STREQ(DDD_F_NextGalley(&state, g, 0)->name, "Right");
  DDD_F_NextGalley(&state, g, 0)->used = 1;
  EXPECT_EQ(DDD_F_NextGalley(&state, g, 0), nullptr);
}

// A galley of the geometry with its upper edge and top inner offset.
static DdpGalley* galleyWithTop(BackEndState* state, DdpPageGeometry* g, int32_t y2, int32_t topOffset) {
  DdpGalley* x = DDD_F_NewGalley(state);
  x->x1 = 72000, x->y1 = 72000, x->x2 = 500000, x->y2 = y2;
  x->attributes.topMargin = topOffset;
  (g->lastGalley ? g->lastGalley->next : g->firstGalley) = x;
  // The tail moves only after the link above, which still needs the old one to attach the new
  // galley.
  g->lastGalley = x;
  return x;
}

// The first galley in layout order moves the text area's top down by its top inner offset, in the page
// templates and the page sequence alike.
TEST_F(Pages, TheFirstGalleysTopOffsetMovesTheTextDown) {
  struct Case {
    const char* name;
    bool page;                // in the page sequence, else a template
    int32_t firstTop, firstOffset, secondTop, secondOffset;  // two galleys in list order
    int32_t topMargin, textHeight;
  };
  const int32_t U = DdpUnset32;
  // The offset moves from the text height to the top margin: 100000 + 12000 = 112000 and 600000 -
  // 12000 = 588000, so their sum stays 700000. In the third case the lower galley's 30000 is not
  // used in place of the missing offset.
  const Case cases[] = {
      {"a page: the higher galley's offset", true, 700000, 12000, 600000, 30000, 112000, 588000},
      {"a template likewise", false, 700000, 12000, 600000, 30000, 112000, 588000},
      {"the higher galley has none: no change", true, 700000, U, 600000, 30000, 100000, 600000},
      {"the higher galley listed second is the first", true, 600000, 30000, 700000, 12000, 112000, 588000},
      {"no galley at all", true, U, U, U, U, 100000, 600000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DdpPageGeometry* g = DDD_F_NewPageGeometry(&state, c.page ? 0 : 1);
    (c.page ? state.pages : state.templates) = g;
    g->topMargin = 100000;
    g->textHeight = 600000;
    // An unset upper edge means that the galley is not made at all, while an unset offset makes a
    // galley without one.
    if (c.firstTop != U) galleyWithTop(&state, g, c.firstTop, c.firstOffset);
    if (c.secondTop != U) galleyWithTop(&state, g, c.secondTop, c.secondOffset);
    DDD_F_GalleyTopOffsets(&state);
    EXPECT_EQ(g->topMargin, c.topMargin);
    EXPECT_EQ(g->textHeight, c.textHeight);
    // The list is emptied after each case, so the next call of DDD_F_GalleyTopOffsets, which
    // covers pages and templates, meets only its own geometry.
    DDD_F_FreeGeometries(&state, c.page ? &state.pages : &state.templates);
  }
}

TEST_F(Pages, GalleyContentsNoPageTookAreReleased) {
  DdpPageGeometry* page = DDD_F_NewPageGeometry(&state, 0);
  DdpPageGeometry* templ = DDD_F_NewPageGeometry(&state, 1);
  state.pages = page;
  state.templates = templ;
  DdpGalley* taken = galleyWithTop(&state, page, 700000, 0);
  DdpGalley* left = galleyWithTop(&state, page, 600000, 0);
  DdpGalley* pattern = galleyWithTop(&state, templ, 700000, 0);
  // Only this mark sets the first page galley apart from the second. The template's galley stays
  // unmarked, so its content has to go too.
  taken->used = 1;
  for (DdpGalley* x : {taken, left, pattern}) x->content = CTM_F_CreateTextCopy(context, "own");
  for (DdpGalley* x : {taken, left}) x->text = CTM_F_CreateTextCopy(context, "text");
  DDD_F_DropUnusedGalleys(&state);
  EXPECT_NE(taken->content, nullptr) << "a galley a page took is the page's business";
  EXPECT_NE(taken->text, nullptr);
  EXPECT_EQ(left->content, nullptr);
  EXPECT_EQ(left->text, nullptr);
  EXPECT_EQ(pattern->content, nullptr);
}

TEST_F(Pages, SameGeometryAndAlternatePage) {
  DdpPageGeometry* a = geometry();
  DdpPageGeometry* b = geometry();
  for (DdpPageGeometry* g : {a, b}) {
    g->height = 841890, g->width = 595280, g->textWidth = 450740, g->topMargin = 72270, g->leftMargin = 72270;
    g->textHeight = 697350;
  }
  append(a, galley("A1", 1200, 1200, 6000, 9000));
  append(b, galley("B1", 1200, 1200, 6000, 9000));
  EXPECT_TRUE(DDD_F_SameGeometry(a, b, 0));
  // The tolerance is strict: a difference of 9 still counts as equal, while 10 does not.
  b->height += 9;
  EXPECT_TRUE(DDD_F_SameGeometry(a, b, 0)) << "within 10";
  b->height += 1;
  // The last argument is 1 here, which leaves the number of galleys out of the comparison, so the
  // height alone makes the difference.
  EXPECT_FALSE(DDD_F_SameGeometry(a, b, 1));
  b->height = a->height;
  append(b, galley("B2", 1200, 1200, 6000, 9000));
  EXPECT_FALSE(DDD_F_SameGeometry(a, b, 0)) << "another number of galleys";
  EXPECT_TRUE(DDD_F_SameGeometry(a, b, 1));

  DdpPageGeometry* first = DDD_F_NewPageGeometry(&state, 1);
  DdpPageGeometry* other = DDD_F_NewPageGeometry(&state, 1);
  first->next = other;
  state.templates = first;
  // Both templates bear the same name, so only the side can tell them apart.
  for (DdpPageGeometry* t : {first, other}) {
    t->name = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDD), 5));
    std::strcpy(t->name, "Alt");
  }
  first->side = 1;
  other->side = 2;
  a->text = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDD), 5));
  std::strcpy(a->text, "Alt");
  // Code 0 selects the template of side 1 and code 1 that of side 2, matching the code an instance
  // of a side 2 page receives.
  a->firstPageCode = 0;
  EXPECT_EQ(DDD_F_FindAlternatePage(&state, a), first);
  a->firstPageCode = 1;
  EXPECT_EQ(DDD_F_FindAlternatePage(&state, a), other);
  EXPECT_EQ(DDD_F_FindAlternatePage(&state, b), nullptr) << "no text, no alternate page";
}

TEST_F(Pages, FrameGalleysMatchAtEqualLength) {
  // The cells made next are opened in the table that is the current frame, so it has to be set
  // first.
  attributes().frame = DDD_F_NewTable(&state);
  DdpCellRecord* g1 = DDD_F_NewCell(&state);
  DdpCellRecord* g10 = DDD_F_NewCell(&state);  // newest, so first on the open cells
  for (auto [c, name] : {std::pair{g10, "G10"}, std::pair{g1, "G1"}}) {
    c->galleyName = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDD), 4));
    std::strcpy(c->galleyName, name);
  }
  // "G1" found the cell of "G10", whose name merely begins with it.
  EXPECT_EQ(DDD_F_FrameGalleyNode(&state, "G1", 2), g1->node);
  EXPECT_EQ(DDD_F_FrameGalleyNode(&state, "G10", 3), g10->node);
  // This differs from DDD_F_HashLookup, which finds "G1" under "g1".
  EXPECT_EQ(DDD_F_FrameGalleyNode(&state, "g1", 2), nullptr) << "case counts";
  // Equal length is needed the other way round too: a name that is only the beginning of both
  // cells' names finds neither.
  EXPECT_EQ(DDD_F_FrameGalleyNode(&state, "G", 1), nullptr);
}

}  // namespace
}  // namespace attr
