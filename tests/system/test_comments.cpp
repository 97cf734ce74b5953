// WordPerfect comments through whole conversions: with the Hidden CONCEALED setting the comment reaches each
// writer as hidden text where its format has hidden text, read back by our readers and by independent ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "allg/ctm.h"
#include "tests/support/command.h"
#include "tests/system/own_reader.h"
#include "tests/wp/wp_writer.h"

namespace {

// The text of a tree, hidden text (below an Enhancement 5010) in braces.
void shownText(CnvContext* context, const CtmNode* node, bool hidden, std::string& out, int depth) {
  for (; node && depth < 200; node = node->subTree, ++depth) {
    if (node->opcode == CtmOpEnhancement && node->object &&
        static_cast<const CtmEnhancement*>(node->object)->code == CtmEnhHidden)
      hidden = true;
    if (node->opcode == CtmOpText && node->object) {
      auto* t = static_cast<const CtmText*>(node->object);
      std::string text = t->text && t->length > 0 ? std::string(t->text, static_cast<size_t>(t->length)) : "";
      out += hidden ? "{" + text + "}" : text;
    }
    if (node->opcode == CtmOpBlock)
      for (int32_t i = 0; i < CTM_F_BlockLength(context, const_cast<CtmNode*>(node)); ++i)
        shownText(context, CTM_F_BlockElement(context, const_cast<CtmNode*>(node), i), hidden, out, depth + 1);
  }
}

TEST(Comments, ReachTheWritersAsHiddenText) {
  std::string cdaconv = std::string(VANDRX_LIBRARY_DIR) + "/cdaconv";
  if (!std::filesystem::exists(cdaconv)) GTEST_SKIP() << "no " << cdaconv;
  using namespace wpw;
  Bytes doc = document(cat({text("Body "), embedded(text("remark")), text(" text"), hardReturn()})).bytes();
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/comment.wp", std::ios::binary)
      .write(reinterpret_cast<const char*>(doc.data()), static_cast<std::streamsize>(doc.size()));
  struct Writer {
    const char* output;
    OwnReader reader;
    const char* readBack;  // the text our reader finds, hidden text in braces
    const char* oracle;    // an independent reader, with its arguments, and what it shows, or null
    const char* arguments;
    const char* shown;
  };
  const Writer writers[] = {
      // RTF readers leave hidden text out of the text they show.
      {"out.rtf", OwnReader::Rtf, "Body {remark} text", "pandoc", "-f rtf -t plain", "Body  text"},
      {"out.w5", OwnReader::W5, "Body {remark} text", nullptr, nullptr, nullptr},
      // WordPerfect 5 has no hidden text: the comment is written as text of its paragraph.
      {"out.wp", OwnReader::Wp, "Body remark text", "wpd2text", "", "Body remark text"},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.output);
    std::string out = dir + "/" + w.output;
    ASSERT_EQ(TEST_F_Output("'" + cdaconv + "' -O 'Hidden CONCEALED' '" + dir + "/comment.wp' '" + out +
                            "' >/dev/null 2>&1; echo $?"),
              "0\n");
    std::string text;
    OwnReading reading = TEST_F_ReadOwn(w.reader, out, dir, [&](CnvContext* context, CtmNode* root) {
      shownText(context, root, false, text, 0);
    });
    EXPECT_EQ(reading.status, 0) << reading.messages;
    EXPECT_NE(text.find(w.readBack), std::string::npos) << text;
    if (!w.oracle || !TEST_F_Installed(w.oracle)) continue;
    std::string shown = TEST_F_Output(std::string(w.oracle) + " " + w.arguments + " '" + out + "' 2>/dev/null");
    EXPECT_NE(shown.find(w.shown), std::string::npos) << shown;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
