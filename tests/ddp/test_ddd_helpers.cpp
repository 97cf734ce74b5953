// Tests of the back end's helpers: names compared without case, node chains, the analysis switch,
// the predefined variables and the text of character set aggregates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "allg/cbo.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/cda.h"
#include "platform/cda/ddv.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

namespace {

TEST(SameName, LettersAreComparedWithoutCase) {
  struct Row {
    const char* text;
    const char* counted;
    // The count decides the length, not the terminating zero: FLOW counted as 5 takes in the zero
    // and no longer equals Flow, while FLOWER counted as 4 does.
    uint32_t count;
    int16_t same;
  };
  // Only the letters A to Z are folded: [ and {, like the bytes E9 and C9, lie 0x20 apart as a
  // letter's two cases do, and still differ.
  const Row rows[] = {
      {"Flow", "FLOW", 4, 1},     {"Flow", "FLOWS", 5, 0},  {"Flow", "FLOW", 5, 0},
      {"Flow", "FLOWER", 4, 1},  // the counted text is as long as its count says
      {"", "", 0, 1},             {"a", "", 0, 0},          {"Ab-1$", "aB-1$", 5, 1}, {"\xE9", "\xC9", 1, 0},
      {"[", "{", 1, 0},           {" Writer$hidden-body", " WRITER$HIDDEN-BODY", 19, 1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(DDD_F_SameName(row.text, row.counted, row.count), row.same) << row.text << " / " << row.counted;
}

struct Helpers : ::testing::Test {
  TestContext context;
  BackEndState state{};
  void SetUp() override {
    CTM_F_Init(context);
    state.context = context;
  }
  void TearDown() override {
    // The lookup is set for the whole process, not in the state; left in place it would answer the
    // tests that follow.
    CSI_F_SetEnvLookup(nullptr);
    CTM_F_Exit(context);
  }
  CtmNode* text(const char* t) { return CTM_F_CreateTextCopy(context, t); }
};

TEST_F(Helpers, AppendAndJoin) {
  EXPECT_EQ(DDD_F_Append(&state, nullptr, nullptr), nullptr);
  CtmNode* a = text("a");
  EXPECT_EQ(DDD_F_Append(&state, a, nullptr), a);
  EXPECT_EQ(DDD_F_Append(&state, nullptr, a), a);
  // A Block takes further nodes as its last entries; a Block appended is one entry.
  CtmNode* chain = DDD_F_Append(&state, DDD_F_Append(&state, a, text("b")), text("c"));
  CtmNode* inner = DDD_F_Append(&state, text("d"), text("e"));
  chain = DDD_F_Append(&state, chain, inner);
  // The first join wraps even a Block; later joins append.
  int16_t flag = 0;
  CtmNode* joined = DDD_F_Join(&state, chain, text("f"), &flag);
  EXPECT_EQ(flag, 1);
  // With flag at 1 the outer Block takes g as a further entry; at 0 it would be wrapped in yet
  // another Block.
  joined = DDD_F_Join(&state, joined, text("g"), &flag);
  EXPECT_EQ(TEST_F_PrintTree(joined),
            "Block Compound\n"
            "  [0] Block Compound\n"
            "    [0] Text \"a\" flags=owned\n"
            "    [1] Text \"b\" flags=owned\n"
            "    [2] Text \"c\" flags=owned\n"
            "    [3] Block Compound\n"
            "      [0] Text \"d\" flags=owned\n"
            "      [1] Text \"e\" flags=owned\n"
            "  [1] Text \"f\" flags=owned\n"
            "  [2] Text \"g\" flags=owned\n");
  // Everything made above hangs below joined by now, so one call frees it all.
  CTM_F_DisposeTree(context, joined);
}

const char* analyzeText = nullptr;
// The lookup is a plain function without a data argument, so the test hands it the text through
// analyzeText.
const char* analyzeLookup(const char* name) { return std::strcmp(name, "VANDRX_ANALYZE") == 0 ? analyzeText : nullptr; }

TEST_F(Helpers, FreeListReleasesEveryElement) {
  unsigned long before = CDA_F_LiveBlocks();
  DdpTabStop* list = nullptr;
  // Each element is pushed in front, so the list runs 1000, 2000, 3000. They come from
  // CBO_F_Malloc, whose blocks the live count includes.
  for (int32_t position : {3000, 2000, 1000}) {
    auto* stop = static_cast<DdpTabStop*>(CBO_F_Malloc(context, CBO_POS(FacDDD), sizeof(DdpTabStop)));
    ASSERT_NE(stop, nullptr);
    *stop = DdpTabStop{list, position, 0, 0, 0};
    list = stop;
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), before + 3);
  DDD_F_FreeList(&state, list);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
  DDD_F_FreeList(&state, static_cast<DdpTabStop*>(nullptr));
}

TEST_F(Helpers, AnalysisFlags) {
  struct Row {
    const char* text;
    uint32_t flags;
  };
  // The 17 letters set 17 bits, 0x7DDFF; the gaps at bits 9 and 13 are the 0x2200 of ? and +. A
  // minus stays in force for what follows, across a blank too: in "-f f" the second f sets
  // nothing. In "fp-F" the f is taken out again, case ignored, and p leaves 0x100.
  const Row rows[] = {
      {nullptr, 0},          {"", 0},                {"xa", 0x3},          {"XAGTDFLEPBSVIMNYK", 0x7DDFF},
      {"?+", 0x2200},        {"*", 0xFFFFFFFFu},     {"*-x", 0xFFFFFFFEu}, {"fp-F", 0x100},
      {"-f f", 0},           {"p-?", 0x100},         {"qz", 0},
  };
  CSI_F_SetEnvLookup(analyzeLookup);
  for (const Row& row : rows) {
    analyzeText = row.text;
    EXPECT_EQ(DDD_F_AnalyzeFlags(&state), row.flags) << (row.text ? row.text : "(none)");
  }
}

TEST_F(Helpers, PredefinedVariables) {
  // The variables are made at level 0 but carry level -1, which is why releasing a level passes
  // them by.
  state.currentLevel = 0;
  DDD_F_TitleLabels(&state);
  std::string names;
  for (DdpVariable* v = state.variables; v; v = v->next)
    names += std::string(v->name) + " " + std::to_string(v->standardVariable) + " " + std::to_string(v->value) + " " +
             std::to_string(v->format) + " " + std::to_string(v->level) + "\n";
  EXPECT_EQ(names,
            "$TTL.PG 1 0 0 -1\n"
            "$TTL.NAM 4 0 7 -1\n"
            "$TTL.LBL 3 0 0 -1\n"
            "$TTL.NAM1 4 1 7 -1\n"
            "$TTL.LBL1 3 1 0 -1\n");
  // They outlive every level, and go with the tables.
  DDD_F_ReleaseLevel(&state);
  EXPECT_NE(state.variables, nullptr);
  DDD_F_ReleaseTables(&state);
  EXPECT_EQ(state.variables, nullptr);
}

TEST_F(Helpers, TextsOfCharacterSets) {
  CdaHandle root = 0, aggregate = 0;
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &root), ConvNormal);
  state.root = root;
  struct Row {
    const char* name;
    // Passed as the additional information of the stored text, where DDP_F_CharSetText finds the
    // set.
    uint32_t set;
    std::string bytes;
    const char* tree;
  };
  // In set 37 the byte C4 becomes B7, E2 and E3 become quotation marks, F3 and F4 hyphens, and z
  // stays. The same C4 is kept in set 5: the mapping belongs to the set, not to the byte.
  const Row rows[] = {
      {"set 37 has typographic bytes", DdifCharSetTypographic, "\xC4\xE2\xE3\xF3\xF4z",
       "CharSet\n  Text \"\\xB7\\\"\\\"--z\" flags=owned\n"},
      {"set 33 stays as it is", DdifCharSetSymbol, "\xC4\xE2\xE3\xF3\xF4",
       "CharSet code=1\n  Text \"\\xC4\\xE2\\xE3\\xF3\\xF4\" flags=owned\n"},
      {"any other set", 5, "\xC4z", "CharSet\n  Text \"\\xC4z\" flags=owned\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(CDACREATEAGGREGATE(root, DdifAggCharSetText, &aggregate), ConvNormal);
    CDASTOREITEM(root, aggregate, DdifItemCharSetTextContent, static_cast<uint32_t>(row.bytes.size()), row.bytes.data(),
                 0, row.set);
    state.aggregate = aggregate;
    AttrState item{};
    item.flags[0] = AttrInterPar;
    state.attributes = &item;
    state.result = nullptr;
    DDP_F_CharSetText(&state);
    EXPECT_EQ(TEST_F_PrintTree(state.result), row.tree);
    EXPECT_EQ(item.flags[0], AttrFilled) << "the item is filled and no longer between paragraphs";
    CTM_F_DisposeTree(context, state.result);
  }
  // state.attributes still points to the item of the last pass, which went out of scope with the
  // loop.
  state.attributes = nullptr;
  CDADELETEROOTAGGREGATE(root);
}

}  // namespace
