// Tests of the picture file writers: MacBinary headers, PICT areas, records, failed writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "allg/csi.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Owns a fresh directory for one test. Files must be named through file(), since the destructor
// removes just those, and rmdir fails on a directory that still holds others.
struct TempDir {
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string; afterwards it holds the real path.
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/csimacXXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path = pattern;
  }
  ~TempDir() {
    for (const std::string& f : files) std::remove(f.c_str());
    rmdir(path.c_str());
  }
  std::string file(const std::string& name) {
    // The path is recorded before anything is created, so a file left by a failed assertion is
    // still removed. Asking for the same name twice only makes the second removal fail, which is
    // ignored.
    files.push_back(path + "/" + name);
    return files.back();
  }
  std::string path;
  std::vector<std::string> files;
};

// A file that cannot be opened gives an empty result, so callers check the size before they index
// into it.
Bytes readAll(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  // An int keeps the byte 0xFF apart from EOF.
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return out;
}

// Reads four bytes with the highest first, as MacBinary stores its numbers. The caller must make
// sure that at + 3 lies inside the data.
uint32_t big32(const Bytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The range excludes its end, and an empty range counts as zero. The rows without a gap between
// header and data rely on that.
bool allZero(const Bytes& b, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (b[i] != 0) return false;
  return true;
}

// A header is well formed when its name is counted, printable, and followed by control bytes only.
bool wellFormed(const Bytes& b) {
  // The name field takes bytes 2 to 64, behind its length in byte 1, so 63 characters are the most
  // that fit before the file type at 65.
  if (b.size() < 128 || b[0] != 0 || b[1] > 63) return false;
  for (size_t i = 0; i < b[1]; ++i)
    if (b[2 + i] < 0x20) return false;
  for (size_t i = b[1]; i < 63; ++i)
    if (b[2 + i] >= 0x20) return false;
  return true;
}

// Neighbouring bytes differ by 7, so data written at a slightly wrong place does not match. The
// sequence repeats after 256 bytes.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
  return b;
}

time_t fixedClock() { return 1000000000; }

// Replaces the wall clock for a scope and puts the previous one back in the destructor, which also
// runs when an ASSERT leaves the test early.
struct ClockScope {
  ClockScope() { previous = WIN_F_SetWallClock(fixedClock); }
  ~ClockScope() { WIN_F_SetWallClock(previous); }
  WinWallClock previous;
};

// A file is the 128-byte header, 512 zero bytes if the type is exactly "PICT", then the data
// padded to a multiple of 128. The data fork counts the 512 bytes but not the padding: 10 bytes of
// PICT give a fork of 522 and a file of 128 + 512 + 128 = 768.
struct MacCase {
  const char* what;
  const char* fileType;
  uint32_t dataLength;
  size_t fileSize;
  uint32_t dataFork;
  size_t dataAt;  // where the data starts
};

// what                          type    length  file size  data fork  data at
const MacCase macCases[] = {
    {"empty PICT", "PICT", 0, 640, 512, 640},
    {"PICT with data", "PICT", 10, 768, 522, 640},
    {"200 bytes padded to records", "TIFF", 200, 384, 200, 128},
    {"256 bytes in two records", "TIFF", 256, 384, 256, 128},
    {"lower-case pict is no PICT", "pict", 5, 256, 5, 128},
    {"more than 64 KB", "TIFF", 70000, 70144, 70000, 128},
};

TEST(CsiMacBinary, SizesAndDataFork) {
  TempDir dir;
  ClockScope clock;
  for (const MacCase& c : macCases) {
    SCOPED_TRACE(c.what);
    // The rows reuse one path, so a shorter file after a longer one, 384 bytes after 768, also
    // shows that old contents are dropped.
    std::string path = dir.file("m.bin");
    Bytes data = pattern(c.dataLength);
    ASSERT_EQ(CSI_F_WriteMacBinary(path.c_str(), "pic", c.fileType, "MDRW", 1000000000, 1000000500, data.data(),
                                   c.dataLength),
              0);
    Bytes b = readAll(path);
    ASSERT_EQ(b.size(), c.fileSize);
    EXPECT_TRUE(wellFormed(b));
    EXPECT_EQ(big32(b, 83), c.dataFork);
    // Bytes 87 to 90 hold the resource fork's length, which stays zero.
    EXPECT_EQ(big32(b, 87), 0u);
    EXPECT_TRUE(allZero(b, 128, c.dataAt));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), b.begin() + static_cast<long>(c.dataAt)));
    EXPECT_TRUE(allZero(b, c.dataAt + c.dataLength, b.size()));
  }
}

TEST(CsiMacBinary, HeaderBytes) {
  TempDir dir;
  std::string path = dir.file("h.bin");
  ASSERT_EQ(CSI_F_WriteMacBinary(path.c_str(), "Picture 1", "PICT", "MDRW", 1000000000, 1000000500, nullptr, 0), 0);
  Bytes b = readAll(path);
  ASSERT_GE(b.size(), 128u);
  // The whole header is compared, so a byte not set below must be zero in the file.
  Bytes expected(128, 0);
  expected[1] = 9;
  std::string name = "Picture 1";
  std::copy(name.begin(), name.end(), expected.begin() + 2);
  const unsigned char codes[] = {'P', 'I', 'C', 'T', 'M', 'D', 'R', 'W'};
  std::copy(std::begin(codes), std::end(codes), expected.begin() + 65);
  expected[73] = 0x01;
  expected[77] = 0x40;
  // 0x200 is 512: with no data, the fork still counts the zero area of a PICT.
  const unsigned char fork[] = {0x00, 0x00, 0x02, 0x00};
  std::copy(std::begin(fork), std::end(fork), expected.begin() + 83);
  // 1000000000 and 1000000500 after 1970, plus 2082801600.
  const unsigned char times[] = {0xB7, 0xBF, 0xD1, 0xC0, 0xB7, 0xBF, 0xD3, 0xB4};
  std::copy(std::begin(times), std::end(times), expected.begin() + 91);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 128), expected);
}

TEST(CsiMacBinary, NameAndTypeFromTheFileName) {
  TempDir dir;
  std::string path = dir.file("picture.pic");
  // With null for name, type and creator, the name and type come from the file name and the
  // creator becomes "CFM_". The type "pic" is not "PICT", so no 512-byte area is added and one
  // data byte gives 128 + 128 = 256.
  ASSERT_EQ(CSI_F_WriteMacBinary(path.c_str(), nullptr, nullptr, nullptr, 1000000000, 0, "x", 1), 0);
  Bytes b = readAll(path);
  ASSERT_EQ(b.size(), 256u);
  EXPECT_EQ(b[1], 7);
  EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 9), "picture");
  // The type is taken without the name type's dot: this gave ".pic".
  EXPECT_EQ(std::string(b.begin() + 65, b.begin() + 69), std::string("pic\0", 4));
  EXPECT_EQ(std::string(b.begin() + 69, b.begin() + 73), "CFM_");
  EXPECT_EQ(big32(b, 83), 1u);
}

TEST(CsiMacBinary, LongNamesAreCutTo63) {
  TempDir dir;
  std::string path = dir.file("p.bin");
  std::string longName(100, 'N');
  ASSERT_EQ(CSI_F_WriteMacBinary(path.c_str(), longName.c_str(), "TEXT", "ttxt", 1, 1, nullptr, 0), 0);
  Bytes b = readAll(path);
  EXPECT_EQ(b[1], 63);
  EXPECT_TRUE(wellFormed(b));
  // Byte 64 is the last one of the name field; the type must follow directly at 65 without being
  // overwritten.
  EXPECT_EQ(b[64], 'N');
  EXPECT_EQ(b[65], 'T');
}

struct TimeCase {
  const char* what;
  int32_t created;
  int32_t modified;
  uint32_t expectCreated;
  uint32_t expectModified;
};

// what                                  created      modified     created field  modified field
const TimeCase timeCases[] = {
    {"both given", 1000000000, 1000000500, 0xB7BFD1C0u, 0xB7BFD3B4u},
    {"creation 0 is now", 0, 1000000500, 0xB7BFD1C0u, 0xB7BFD3B4u},
    {"modification 0 is the creation", 1000000000, 0, 0xB7BFD1C0u, 0xB7BFD1C0u},
    {"earlier modification is the creation", 1000000500, 1000000000, 0xB7BFD3B4u, 0xB7BFD3B4u},
};

TEST(CsiMacBinary, Times) {
  TempDir dir;
  // A creation time of 0 is filled in from the clock, so it must be fixed for that row's expected
  // value to hold.
  ClockScope clock;
  for (const TimeCase& c : timeCases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("t.bin");
    ASSERT_EQ(CSI_F_WriteMacBinary(path.c_str(), "t", "TEXT", "ttxt", c.created, c.modified, nullptr, 0), 0);
    Bytes b = readAll(path);
    EXPECT_EQ(big32(b, 91), c.expectCreated);
    EXPECT_EQ(big32(b, 95), c.expectModified);
  }
}

TEST(CsiMacBinary, FailedWritesAndOpensAreErrors) {
  Bytes data = pattern(300);
  // The header fits in the stream's buffer; it is the flush that finds the disk full.
  EXPECT_EQ(CSI_F_WriteMacBinary("/dev/full", "x", "PICT", "MDRW", 1, 1, data.data(), 300), ENOSPC);
  // Even without data the write must be reported as failed, because the header alone cannot reach
  // the full device.
  EXPECT_EQ(CSI_F_WriteMacBinary("/dev/full", "x", "PICT", "MDRW", 1, 1, nullptr, 0), ENOSPC);
  EXPECT_EQ(CSI_F_WriteMacBinary("/nonexistent/dir/x.pic", "x", "PICT", "MDRW", 1, 1, nullptr, 0), ENOENT);
  // For a path longer than a file spec buffer the test only asks for a nonzero result, not for a
  // particular error number.
  std::string tooLong(CsiSpecSize + 1, 'a');
  EXPECT_NE(CSI_F_WriteMacBinary(tooLong.c_str(), "x", "PICT", "MDRW", 1, 1, nullptr, 0), 0);
}

// A record length above 0 pads the last record with zeros: 250 bytes in records of 100 become 300,
// while 200 stay 200. Length 0 writes the data as it is.
struct BinaryCase {
  const char* what;
  uint16_t recordLength;
  uint32_t dataLength;
  size_t fileSize;
};

// what                                record  length  file size
const BinaryCase binaryCases[] = {
    {"records of 100 with a tail", 100, 250, 300},
    {"records of 100 exactly", 100, 200, 200},
    {"no records", 0, 250, 250},
    {"empty", 0, 0, 0},
    {"more than 64 KB in records", 1000, 70500, 71000},
    {"more than 64 KB whole", 0, 140000, 140000},
};

TEST(CsiBinaryFile, Records) {
  TempDir dir;
  for (const BinaryCase& c : binaryCases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("b.bin");
    Bytes data = pattern(c.dataLength);
    // Counted just before the call, so a block that the writer takes for the padded tail and does
    // not give back shows up as a difference.
    unsigned long live = CDA_F_LiveBlocks();
    ASSERT_EQ(CSI_F_WriteBinary(path.c_str(), c.recordLength, data.data(), c.dataLength), 0);
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
    Bytes b = readAll(path);
    ASSERT_EQ(b.size(), c.fileSize);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), b.begin()));
    EXPECT_TRUE(allZero(b, c.dataLength, b.size()));
  }
}

TEST(CsiBinaryFile, NoMemoryForTheTail) {
  TempDir dir;
  std::string path = dir.file("n.bin");
  Bytes data = pattern(250);
  // Makes the next allocation fail. The two full records need none, so 200 bytes are already
  // written when the block for the last 50 is refused. The call with 0 ends the forced failure.
  CDA_F_FailAllocation(1);
  EXPECT_EQ(CSI_F_WriteBinary(path.c_str(), 100, data.data(), 250), CsiNoRecordMemory);
  CDA_F_FailAllocation(0);
  EXPECT_EQ(readAll(path).size(), 200u);  // what was written stays
}

TEST(CsiBinaryFile, FailedWritesAndOpensAreErrors) {
  Bytes data = pattern(250);
  EXPECT_EQ(CSI_F_WriteBinary("/dev/full", 0, data.data(), 250), ENOSPC);
  // Both ways of writing, whole and in records, have to pass the stream's error on.
  EXPECT_EQ(CSI_F_WriteBinary("/dev/full", 100, data.data(), 250), ENOSPC);
  EXPECT_EQ(CSI_F_WriteBinary("/nonexistent/dir/x.bin", 0, data.data(), 250), ENOENT);
}

TEST(CsiBinaryFile, Helpers) {
  EXPECT_EQ(CSI_F_Swap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(CSI_F_Swap32(CSI_F_Swap32(0xA1B2C3D4u)), 0xA1B2C3D4u);
  Bytes src = pattern(70000), dst(70000, 0);
  EXPECT_EQ(CSI_F_HugeCopy(dst.data(), src.data(), 70000), dst.data());
  EXPECT_EQ(dst, src);

  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Without a buffer the failure appears in the write itself instead of at fclose. setvbuf must
  // come before any other operation on the stream.
  std::setvbuf(full, nullptr, _IONBF, 0);
  // Here 0 means failure and nonzero success, the reverse of the file writers above, which return
  // 0 when all went well.
  EXPECT_EQ(CSI_F_WriteHuge(src.data(), 10, 7000, full), 0);
  std::fclose(full);
  TempDir dir;
  std::string path = dir.file("h.bin");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(CSI_F_WriteHuge(src.data(), 10, 7000, f), 0);
  // Closing flushes the stream, so the file is complete before it is read back.
  std::fclose(f);
  EXPECT_EQ(readAll(path), src);
}

}  // namespace
