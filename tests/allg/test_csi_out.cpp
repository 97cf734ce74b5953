// Tests of files by name and the destination: what a name names, and where the written file goes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "allg/csi.h"
#include "tests/support/message_recorder.h"

namespace {

// ASSERT_NE needs a function that returns void, and it leaves just this helper: after a failed
// open the failure is on record and the calling test runs on. The length comes from the string, so
// zero bytes in it would be written too.
void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(CsiOut, FileKinds) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  writeFile(dir + "/file", "x");
  // No process writes to this FIFO, so a plain blocking open for reading would hang the test; the
  // kind has to come from the name.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  // The link text is relative and resolves against the directory that holds the link, not the
  // working directory.
  std::filesystem::create_symlink("file", dir + "/link");
  std::filesystem::create_symlink("nothing", dir + "/dangling");
  struct Row {
    const char* name;
    std::string path;
    int16_t kind;
  };
  const Row rows[] = {
      {"a regular file", dir + "/file", CsiFileRegular},
      {"a link to one", dir + "/link", CsiFileRegular},
      {"a FIFO", dir + "/pipe", CsiFileOther},
      {"a directory", dir, CsiFileOther},
      {"a device", "/dev/null", CsiFileOther},
      {"nothing", dir + "/none", CsiFileMissing},
      {"a link to nothing", dir + "/dangling", CsiFileMissing},
      {"an empty name", "", CsiFileMissing},
  };
  // The kind is that of what stands at the end of the links: dir/link gives CsiFileRegular, and
  // dir/dangling counts as missing although the link itself exists.
  for (const Row& row : rows) EXPECT_EQ(CSI_F_FileKind(row.path.c_str()), row.kind) << row.name;
  // Null stands outside the table because a std::string path cannot hold it.
  EXPECT_EQ(CSI_F_FileKind(nullptr), CsiFileMissing);
  std::filesystem::remove_all(dir);
}

// Where the new file goes and what it replaces: beside the file at the end of a chain of links, so
// that the rename keeps every link.
TEST(CsiOut, TheWrittenFileReplacesTheEndOfTheLinks) {
  std::string top = TEST_F_TempDir();
  ASSERT_FALSE(top.empty());
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // name, what it points to
    bool oldFile;                                            // sub/end exists before
    const char* given;
    const char* target;  // the file replaced
  };
  const Row rows[] = {
      {"a new file", {}, false, "new", "new"},
      {"an old file", {}, true, "sub/end", "sub/end"},
      {"two links, relative to their directories", {{"a", "sub/b"}, {"sub/b", "end"}}, true, "a", "sub/end"},
      {"an absolute link", {{"a", "ABSOLUTE"}}, true, "a", "sub/end"},
      {"a link to nothing yet", {{"a", "sub/end"}}, false, "a", "sub/end"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's position in the array names its directory, so the third row works in top/2 and no
    // row sees another's files. This needs row to be a reference into rows, not a copy.
    std::string dir = top + "/" + std::to_string(&row - rows);
    ASSERT_TRUE(std::filesystem::create_directories(dir + "/sub"));
    if (row.oldFile) writeFile(dir + "/sub/end", "old");
    // Links are made after sub exists, since sub/b lies in it. For a -> sub/b -> end the last step
    // resolves inside sub, giving sub/end. The absolute target is put together here because dir is
    // known only at run time.
    for (const auto& [name, to] : row.links)
      std::filesystem::create_symlink(std::string(to) == "ABSOLUTE" ? dir + "/sub/end" : to, dir + "/" + name);
    std::vector<std::string> before = TEST_F_Entries(dir);
    CsiOutput output;
    std::string given = dir + "/" + row.given, target = dir + "/" + row.target;
    FILE* stream = CSI_F_OpenOutput(&output, given.c_str(), "wb");
    ASSERT_NE(stream, nullptr) << std::strerror(errno);
    EXPECT_EQ(std::string(output.target), target);
    // Copied now, so that the check for its removal does not depend on what the struct holds after
    // the later calls.
    std::string temporary = output.temporary;
    // The temporary must share the target's directory, because a rename cannot cross file systems.
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), std::filesystem::path(target).parent_path());
    // rfind with position 0 can match only at the start, so 0 means "begins with": for sub/end the
    // name has to begin with ".end.".
    EXPECT_EQ(std::filesystem::path(temporary).filename().string().rfind(
                  "." + std::filesystem::path(target).filename().string() + ".", 0),
              0u)
        << temporary;
    std::fputs("new", stream);
    // Closing and keeping are separate steps: after the close the bytes are in the temporary
    // alone, and CSI_F_KeepOutput is what puts them at the target.
    EXPECT_EQ(CSI_F_CloseOutput(&output), 0);
    EXPECT_EQ(TEST_F_ReadFile(target), row.oldFile ? "old" : "") << "nothing replaces the target before the end";
    EXPECT_EQ(CSI_F_KeepOutput(&output), 0);
    EXPECT_EQ(TEST_F_ReadFile(target), "new");
    EXPECT_FALSE(std::filesystem::exists(temporary));
    // is_symlink looks at the name itself without following it, so a link replaced by a regular
    // file would fail here.
    for (const auto& link : row.links) EXPECT_TRUE(std::filesystem::is_symlink(dir + "/" + link.first));
    // The target is the one name that may be added. It goes to the end of the list, hence the
    // sort; a leftover temporary would show up as a further entry.
    if (!row.oldFile) before.push_back(row.target);
    std::sort(before.begin(), before.end());
    EXPECT_EQ(TEST_F_Entries(dir), before);
  }
  std::filesystem::remove_all(top);
}

// A dropped output leaves the old file and nothing beside it; names that cannot be written say why.
TEST(CsiOut, DroppedAndRefusedOutputs) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  writeFile(dir + "/old", "old");
  CsiOutput output;
  FILE* stream = CSI_F_OpenOutput(&output, (dir + "/old").c_str(), "w");
  ASSERT_NE(stream, nullptr);
  std::fputs("half", stream);
  // Dropped while the stream is still open, with no CSI_F_CloseOutput first; the null stream
  // checked next shows that the drop ended it.
  CSI_F_DropOutput(&output);
  EXPECT_EQ(output.stream, nullptr);
  EXPECT_EQ(TEST_F_ReadFile(dir + "/old"), "old");
  EXPECT_EQ(TEST_F_Entries(dir), std::vector<std::string>{"old"});

  // A link can be made before its target exists, which lets the two point at each other.
  std::filesystem::create_symlink("loop2", dir + "/loop1");
  std::filesystem::create_symlink("loop1", dir + "/loop2");
  struct Row {
    const char* name;
    std::string given;
    int error;
  };
  const Row rows[] = {
      {"a loop of links", dir + "/loop1", ELOOP},
      {"a directory that does not exist", dir + "/none/out", ENOENT},
      {"a directory", dir, EISDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, so that an error left by the row before cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(CSI_F_OpenOutput(&output, row.given.c_str(), "wb"), nullptr);
    EXPECT_EQ(errno, row.error) << std::strerror(errno);
    // An empty name marks that there is no temporary, also when the same CsiOutput served an
    // earlier call.
    EXPECT_EQ(output.temporary[0], '\0');
  }
  // Refused opens must leave the directory as it was: the two links, the old file and no
  // temporary.
  EXPECT_EQ(TEST_F_Entries(dir), (std::vector<std::string>{"loop1", "loop2", "old"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
