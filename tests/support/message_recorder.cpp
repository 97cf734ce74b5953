// Test helpers: a recording message-box sink, a ready context, and small file utilities.
#include "tests/support/message_recorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Gathers message boxes in one list shared by the whole test program, and sets up contexts and
// temporary files for tests. Constructing a recorder puts recordBox in as the sink and empties the
// list; destroying it puts the earlier sink back, so recorders must end in the reverse of the
// order they began. An inner recorder also wipes what an outer one had gathered.
static std::vector<RecordedBox> recorded;

static void recordBox(const char* caption, const char* text, unsigned flags) {
  recorded.push_back({caption ? caption : "", text ? text : "", flags});
}

MessageRecorder::MessageRecorder() : previous(WIN_F_SetMessageSink(recordBox)) { recorded.clear(); }
MessageRecorder::~MessageRecorder() { WIN_F_SetMessageSink(previous); }
const std::vector<RecordedBox>& MessageRecorder::boxes() const { return recorded; }
void MessageRecorder::clear() { recorded.clear(); }

std::string MessageRecorder::texts() const {
  std::string all;
  for (const RecordedBox& b : recorded) all += b.text + "\n";
  return all;
}

TestContext::TestContext(bool withOptions) : context(CBO_F_NewContext()) {
  CMS_F_Init(context, nullptr, nullptr, nullptr);
  if (withOptions) CBO_F_InitOptions(context);
}

// Options and messages go before the context, since both are released through it.
TestContext::~TestContext() {
  if (context->optionTable) CBO_F_FreeOptions(context, 0);
  if (context->cmsState) CMS_F_Exit(context, 1);
  CBO_F_FreeContext(context);
}

std::string TEST_F_ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string TEST_F_TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vandrx-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
  // buffer.
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

// Give dir without a trailing slash: the cut of size + 1 turns "/tmp/a/b/c" under "/tmp/a" into
// "b/c".
std::vector<std::string> TEST_F_Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    names.push_back(e.path().string().substr(dir.size() + 1));
  std::sort(names.begin(), names.end());
  return names;
}

unsigned TEST_F_Permissions(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
