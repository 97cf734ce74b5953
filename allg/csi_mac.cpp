// Picture files: data behind a MacBinary header, plain binary files in records, and large-buffer helpers.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "allg/csi.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

// Layout of the 128-byte MacBinary header; every byte not named stays 0.
enum : size_t {
  MacRecordSize = 128,  // the header, and every record of the data fork
  MacNameLengthAt = 1,
  MacNameAt = 2,
  MacNameMax = 63,
  MacTypeAt = 65,
  MacCreatorAt = 69,
  MacCodeLength = 4,  // file type and creator
  MacFinderFlagsAt = 73,
  MacIconHorizontalAt = 77,
  MacDataForkAt = 83,
  MacResourceForkAt = 87,
  MacCreatedAt = 91,
  MacModifiedAt = 95,
  PictAreaSize = 512,  // the leading area of a PICT file, zero bytes
};
static_assert(MacModifiedAt + 4 + 29 == MacRecordSize, "the header ends 29 bytes after the modification time");

enum : uint8_t { MacFinderFlagsHigh = 0x01, MacIconHorizontalHigh = 0x40 };

// Seconds from the start of 1904 to the start of 1970, less twelve hours: readers of these headers
// subtract the same value.
enum : uint32_t { MacTimeOffset = 2082801600u };

// A single write of the run-time library moves at most this many bytes.
enum : uint32_t { MaxSingleWrite = 65535 };

static const char defaultCreator[] = "CFM_";
static const char pictType[] = "PICT";

static bool given(const char* text) { return text && *text; }

// The error number of the failed operation; a failure that set none is still a failure.
static int lastError() { return errno ? errno : EIO; }

// Fields are stored byte by byte, so the host's byte order does not matter.
static void putBig32(unsigned char* header, size_t at, uint32_t value) {
  header[at] = static_cast<unsigned char>(value >> 24);
  header[at + 1] = static_cast<unsigned char>(value >> 16);
  header[at + 2] = static_cast<unsigned char>(value >> 8);
  header[at + 3] = static_cast<unsigned char>(value);
}

static void putCode(unsigned char* header, size_t at, const char* code) {
  size_t n = strnlen(code, MacCodeLength);
  std::memcpy(header + at, code, n);
}

// Copies a file name into the caller's buffer for the open; false when it does not fit.
static bool copyName(char* buffer, const char* fileName) {
  if (!fileName) return false;
  size_t n = strnlen(fileName, CsiSpecSize);
  if (n >= CsiSpecSize) return false;
  std::memcpy(buffer, fileName, n + 1);
  return true;
}

static int writeBlock(FILE* file, const void* data, size_t size, int result) {
  if (result != 0 || size == 0) return result;
  errno = 0;
  return std::fwrite(data, 1, size, file) == size ? 0 : lastError();
}

// Closes the file; buffered bytes that cannot be written make the result an error.
static int closeFile(FILE* file, int result) {
  errno = 0;
  int flushed = std::fflush(file);
  int flushError = flushed != 0 ? lastError() : 0;
  errno = 0;
  int closed = std::fclose(file);
  if (result != 0) return result;
  if (flushError) return flushError;
  return closed != 0 ? lastError() : 0;
}

static void fillHeader(unsigned char* header, const char* fileName, const char* macName, const char* fileType,
                       const char* creator, int32_t creationTime, int32_t modificationTime, uint32_t dataLength) {
  CsiSpecParts parts{};
  if (!given(macName) || !given(fileType)) {
    char native[CsiSpecSize];
    CSI_F_ParseParts(CSI_F_NativeFileSpec(native, fileName), &parts);
  }
  const char* name = given(macName) ? macName : parts.name;
  size_t nameLength = strnlen(name, MacNameMax);
  header[MacNameLengthAt] = static_cast<unsigned char>(nameLength);
  std::memcpy(header + MacNameAt, name, nameLength);
  // A file type from the name is its type without the dot.
  const char* type = given(fileType) ? fileType : (parts.type[0] == '.' ? parts.type + 1 : parts.type);
  putCode(header, MacTypeAt, type);
  putCode(header, MacCreatorAt, given(creator) ? creator : defaultCreator);
  header[MacFinderFlagsAt] = MacFinderFlagsHigh;
  header[MacIconHorizontalAt] = MacIconHorizontalHigh;

  uint32_t created = static_cast<uint32_t>(creationTime != 0 ? static_cast<int64_t>(creationTime)
                                                             : static_cast<int64_t>(WIN_F_WallClock())) +
                     MacTimeOffset;
  uint32_t modified = static_cast<uint32_t>(modificationTime) + MacTimeOffset;
  if (created > modified) modified = created;
  bool pict = std::memcmp(header + MacTypeAt, pictType, MacCodeLength) == 0;
  putBig32(header, MacDataForkAt, pict ? dataLength + PictAreaSize : dataLength);
  putBig32(header, MacResourceForkAt, 0);
  putBig32(header, MacCreatedAt, created);
  putBig32(header, MacModifiedAt, modified);
}

int CSI_F_WriteMacBinary(const char* fileName, const char* macName, const char* fileType, const char* creator,
                         int32_t creationTime, int32_t modificationTime, const void* data, uint32_t dataLength) {
  char name[CsiSpecSize];
  if (!copyName(name, fileName)) return ENAMETOOLONG;
  if (dataLength && !data) return EINVAL;
  errno = 0;
  FILE* file = CSI_F_OpenFile(name, sizeof name, "wbf", nullptr);
  if (!file) return lastError();
  return CSI_F_WriteMacBinaryTo(file, fileName, macName, fileType, creator, creationTime, modificationTime, data,
                                dataLength);
}

int CSI_F_WriteMacBinaryTo(FILE* file, const char* fileName, const char* macName, const char* fileType,
                           const char* creator, int32_t creationTime, int32_t modificationTime, const void* data,
                           uint32_t dataLength) {
  if (!file) return EINVAL;
  if (dataLength && !data) return closeFile(file, EINVAL);
  if (!fileName || strnlen(fileName, CsiSpecSize) >= CsiSpecSize) return closeFile(file, ENAMETOOLONG);
  unsigned char header[MacRecordSize] = {};
  fillHeader(header, fileName, macName, fileType, creator, creationTime, modificationTime, dataLength);
  int result = writeBlock(file, header, sizeof header, 0);

  unsigned char record[MacRecordSize] = {};
  if (std::memcmp(header + MacTypeAt, pictType, MacCodeLength) == 0)
    for (size_t i = 0; i < PictAreaSize / MacRecordSize; ++i) result = writeBlock(file, record, sizeof record, result);

  const auto* bytes = static_cast<const unsigned char*>(data);
  uint32_t left = dataLength;
  for (; left >= MacRecordSize && result == 0; left -= MacRecordSize, bytes += MacRecordSize)
    result = writeBlock(file, bytes, MacRecordSize, result);
  if (left > 0 && result == 0) {
    std::memcpy(record, bytes, left);
    result = writeBlock(file, record, sizeof record, result);
  }
  return closeFile(file, result);
}

int CSI_F_WriteBinary(const char* fileName, uint16_t recordLength, const void* data, uint32_t dataLength) {
  char name[CsiSpecSize];
  if (!copyName(name, fileName)) return ENAMETOOLONG;
  if (dataLength && !data) return EINVAL;
  char mode[16];
  if (recordLength)
    std::snprintf(mode, sizeof mode, "wbf%u", static_cast<unsigned>(recordLength));
  else
    std::snprintf(mode, sizeof mode, "wb");
  errno = 0;
  FILE* file = CSI_F_OpenFile(name, sizeof name, mode, nullptr);
  if (!file) return lastError();
  return CSI_F_WriteBinaryTo(file, recordLength, data, dataLength);
}

int CSI_F_WriteBinaryTo(FILE* file, uint16_t recordLength, const void* data, uint32_t dataLength) {
  if (!file) return EINVAL;
  if (dataLength && !data) return closeFile(file, EINVAL);
  int result = 0;
  if (recordLength == 0) {
    errno = 0;
    if (!CSI_F_WriteHuge(data, dataLength, 1, file)) result = lastError();
    return closeFile(file, result);
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint32_t left = dataLength;
  for (; left >= recordLength && result == 0; left -= recordLength, bytes += recordLength)
    result = writeBlock(file, bytes, recordLength, result);
  if (left > 0 && result == 0) {
    // The writer answers through its result, so a missing record is no message but CsiNoRecordMemory.
    auto* record = static_cast<unsigned char*>(CDAMALLOC(recordLength));
    Yield();
    if (!record) {
      result = CsiNoRecordMemory;
    } else {
      std::memset(record, 0, recordLength);
      CSI_F_HugeCopy(record, bytes, left);
      result = writeBlock(file, record, recordLength, result);
      CDAFREE(record);
      Yield();
    }
  }
  return closeFile(file, result);
}

int CSI_F_WriteHuge(const void* data, uint32_t itemSize, uint32_t itemCount, FILE* file) {
  if (!file) return 0;
  uint64_t left = static_cast<uint64_t>(itemSize) * itemCount;
  if (left && !data) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (left > 0) {
    size_t piece = left > MaxSingleWrite ? size_t{MaxSingleWrite} : static_cast<size_t>(left);
    if (std::fwrite(bytes, 1, piece, file) != piece) return 0;
    bytes += piece;
    left -= piece;
  }
  return 1;
}

void* CSI_F_HugeCopy(void* destination, const void* source, uint32_t count) {
  if (count && destination && source) std::memmove(destination, source, count);
  return destination;
}

uint32_t CSI_F_Swap32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}
