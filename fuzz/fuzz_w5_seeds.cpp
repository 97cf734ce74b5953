// Writes the Word 5 test fixtures, the refused ones too, into a folder as seeds of the Word 5 fuzz targets.
#include <cstdio>
#include <string>

#include "tests/w5/w5_cases.h"

using namespace w5w;

static void write(const std::string& dir, const std::string& name, const Bytes& bytes) {
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_w5_seeds DIRECTORY\n");
    return 2;
  }
  std::string dir = argv[1];
  write(dir, "plain.doc", plainDoc().bytes());
  Doc note;
  note.body = text("Body\r\nNote text\r\n");
  // Offsets count bytes of the body: "Body\r\n" takes 6 and "Note text\r\n" 11, so the note starts
  // at 6 and ends at 17. Changing the text means recounting them.
  note.notes = {{1, 6}, {0, 17}};
  write(dir, "note.doc", note.bytes());
  Doc heads;
  heads.body = text("Head\r\nBody \x01\xc4\xc4\t\x0b\r\n");
  // "Head\r\n" ends at 6 and "Body " at 11; the seven bytes after it bring the body to 18, the
  // section's offset.
  heads.paras = {{6, pap({{W5PapRunningHead, W5HeadOdd | W5HeadEven | W5HeadFirst, 1}}), false}, {11, {}, true}};
  heads.sections = {{18, sep({{W5SepFlags, W5SepPageNumbers, 1}})}};
  write(dir, "heads.doc", heads.bytes());
  int n = 0;
  // Numbered from 0 in list order.
  for (const Refusal& r : refusals()) write(dir, "refused-" + std::to_string(n++) + ".doc", r.bytes);
  return 0;
}
