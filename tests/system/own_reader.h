// What the system tests share: a written file read back by our reader of its format, as a front end would.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "rtf/rtp.h"
#include "tests/support/message_recorder.h"
#include "w5/w5p.h"
#include "wp/wpp.h"

enum class OwnReader { Wp, W5, Rtf };

struct OwnReading {
  int16_t status = -1;
  std::string messages;
};

// Reads the file (pictures the RTF reader writes out go to imageDir) and hands the tree to look while the
// reader still holds what the tree borrows; then, as the framework closes, the reader's release comes
// first and the tree's after it.
inline OwnReading TEST_F_ReadOwn(OwnReader reader, const std::string& path, const std::string& imageDir,
                                 const std::function<void(CnvContext*, CtmNode*)>& look) {
  OwnReading r;
  MessageRecorder recorder;
  TestContext context;
  CTM_F_Init(context);
  std::string option = "ImagePath=" + imageDir;
  CBO_F_SetOption(context, option.c_str(), static_cast<uint32_t>(option.size()));
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    CTM_F_Exit(context);
    r.messages = "cannot open " + path;
    return r;
  }
  CtmNode* root = nullptr;
  switch (reader) {
    case OwnReader::Wp: r.status = WPP_F_ReadDocument(f, path.c_str(), &root, context); break;
    case OwnReader::W5: r.status = W5P_F_ReadDocument(f, path.c_str(), &root, context); break;
    case OwnReader::Rtf: r.status = RTP_F_ReadDocument(f, path.c_str(), &root, context); break;
  }
  std::fclose(f);
  if (root) look(context, root);
  switch (reader) {
    case OwnReader::Wp: WPP_F_Dispose(context); break;
    case OwnReader::W5: W5P_F_Dispose(context); break;
    case OwnReader::Rtf: RTP_F_Dispose(context); break;
  }
  if (root) CTM_F_DisposeTree(context, root);
  CTM_F_Exit(context);
  r.messages = recorder.texts();
  return r;
}
