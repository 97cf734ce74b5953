// The body of the reader fuzz targets: arbitrary bytes through one reader's read and release callbacks,
// and, for the writer targets, the tree on through a writer's write callback, with nothing left behind.
#pragma once
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddb.h"
#include "ddif/ddp.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

inline void FUZZ_F_QuietReaderSink(const char*, const char*, unsigned) {}

// A writer's files (the destination's name, the pictures made beside it) go to a directory of the
// process's own, emptied after each input, as every run makes picture files under new names; the
// directory goes when the process ends.
struct FuzzOutputDirectory {
  std::string name = "/tmp/fuzz-out-XXXXXX";
  bool made = mkdtemp(name.data()) != nullptr;
  ~FuzzOutputDirectory() {
    std::error_code error;
    if (made) std::filesystem::remove_all(name, error);
  }
  void empty() const {
    std::error_code error;
    if (!made) return;
    for (const auto& entry : std::filesystem::directory_iterator(name, error))
      std::filesystem::remove_all(entry.path(), error);
  }
};

// option: one option text set before the read, or null. write: the writer the tree goes to after the
// read, into a temporary file named as the last part of destination in the output directory (pictures
// go beside it), or null.
inline int FUZZ_F_Reader(ReadCallback read, DisposeCallback release, const char* sourceName, const char* option,
                         const uint8_t* data, size_t size, WriteCallback write = nullptr,
                         const char* destination = nullptr) {
  static bool quiet = (WIN_F_SetMessageSink(FUZZ_F_QuietReaderSink), true);
  (void)quiet;
  unsigned long live = CDA_F_LiveBlocks();
  CnvContext* context = CBO_F_NewContext();
  CMS_F_Init(context, nullptr, nullptr, nullptr);
  CBO_F_InitOptions(context);
  CTM_F_Init(context);
  CEI_F_Init(context);
  if (option) CBO_F_SetOption(context, option, static_cast<uint32_t>(std::strlen(option)));
  // fmemopen refuses an empty buffer; a one-byte stream of it reads as a file too short to be a document.
  static const uint8_t empty[1] = {0};
  FILE* stream = fmemopen(const_cast<uint8_t*>(size ? data : empty), size ? size : 1, "rb");
  CtmNode* root = nullptr;
  if (stream) {
    read(stream, sourceName, &root, context);
    std::fclose(stream);
  }
  // The tree may borrow what the reader holds (the RTF reader's document information): it is written
  // before the reader is released.
  FILE* out = write && root ? std::tmpfile() : nullptr;
  if (out) {
    static const FuzzOutputDirectory directory;
    const char* base = destination ? std::strrchr(destination, '/') : nullptr;
    std::string name = directory.made ? directory.name + "/" + (base ? base + 1 : destination ? destination : "out")
                                      : std::string(destination ? destination : "out");
    write(out, name.c_str(), &root, context);
    std::fclose(out);
    directory.empty();
  }
  if (root) CTM_F_DisposeTree(context, root);
  release(context);
  CEI_F_Exit(context);
  CTM_F_Exit(context);
  CBO_F_FreeOptions(context, 0);
  CMS_F_Exit(context, 1);
  CBO_F_FreeContext(context);
  if (CDA_F_LiveBlocks() != live) __builtin_trap();
  return 0;
}
