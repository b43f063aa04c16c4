// The module-file reader over any bytes: it must end, read nothing outside the file (the input
// is copied to a buffer of exactly its size), and give a reason for every file it refuses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tools/common/module_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::unique_ptr<unsigned char[]> exact(new unsigned char[size]);
  for (size_t i = 0; i < size; ++i) exact[i] = data[i];
  const ModuleFileFacts facts = ReadModuleFile(exact.get(), size);
  const bool lexsieve = facts.verdict == ModuleFileVerdict::kLexsieve;
  if (lexsieve != facts.reason.empty()) {
    fprintf(stderr, "verdict %d with reason \"%s\"\n", int(facts.verdict), facts.reason.c_str());
    abort();
  }
  for (const std::string &text : facts.event_texts) {
    if (!lexsieve && !text.empty()) {
      fprintf(stderr, "an event text from a refused file (%s)\n", facts.reason.c_str());
      abort();
    }
  }
  return 0;
}
