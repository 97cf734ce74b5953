// Test helpers: records message boxes, and a conversion context with messages and options ready.
#pragma once
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "platform/win/win.h"

struct RecordedBox {
  std::string caption;
  std::string text;
  unsigned flags;
};

// Installs a sink that records every message box while it lives.
struct MessageRecorder {
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  const std::vector<RecordedBox>& boxes() const;
  // The texts of the boxes, one per line.
  std::string texts() const;
  void clear();

 private:
  WinMessageSink previous;
};

// A context with its message state (and, when asked, the option table) for the life of a test.
struct TestContext {
  explicit TestContext(bool withOptions = true);
  ~TestContext();
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;
  CnvContext* operator->() const { return context; }
  operator CnvContext*() const { return context; }
  CnvContext* context;
};

// Reads a whole file, or "" when it cannot be opened.
std::string TEST_F_ReadFile(const std::string& path);
// A fresh empty directory below the system's temporary directory.
std::string TEST_F_TempDir();
// The names in a directory and below it, relative to it, in order: a file a run left behind shows.
std::vector<std::string> TEST_F_Entries(const std::string& dir);
// The permission bits of what a name names (links followed), or 0 when it names nothing.
unsigned TEST_F_Permissions(const std::string& path);
