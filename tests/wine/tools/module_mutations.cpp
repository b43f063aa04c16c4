// module_mutations SECONDS FINDINGS [SEED]: copies of the built module with random changes to
// its headers and resources (bytes, 16- and 32-bit values that often mean something to a
// reader, and cut-short files), each screened through lexsieve try for SECONDS. Every run must
// end with one of the program's documented exit statuses (0, 1, 2) and say why; a run that ends
// any other way, or hangs, is a finding, whose module is kept in FINDINGS. Every run starts with
// a few fixed mutations, whatever the seed (the entry point moved into the code, each to be
// refused as damaged), and the random ones draw such a move again now and then. Prints one line
// of figures and exits 1 on any finding.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "tests/wine/support/files.h"
#include "tests/wine/support/program_run.h"
#include "tests/wine/tools/module_layout.h"
#include "tools/common/owners.h"
#include "tools/common/system_paths.h"

namespace {

const DWORD kRunTimeoutMs = 30000;

const DWORD kInteresting[] = {0,       1,          2,          0x7F,       0x80,
                              0xFF,    0x100,      0x7FFF,     0x8000,     0xFFFF,
                              0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};

class Mutator {
 public:
  Mutator(const ModuleLayout &layout, unsigned seed) : layout_(layout), random_(seed) {}

  std::string Next() {
    std::string bytes = layout_.bytes;
    if (Below(20) == 0) return bytes.substr(0, Below(bytes.size()));
    const int edits = 1 + int(Below(4));
    for (int i = 0; i < edits; ++i) Edit(&bytes);
    return bytes;
  }

 private:
  size_t Below(size_t bound) { return bound == 0 ? 0 : size_t(random_() % bound); }

  // Where to change: the headers or the resource section, half the time each. The code is
  // left alone: changed code is the module's own fault, not the file's.
  size_t Offset() {
    if (Below(2) == 0) return Below(layout_.headers_size);
    return layout_.resources + Below(layout_.resources_end - layout_.resources);
  }

  void Edit(std::string *bytes) {
    // Now and then the entry point moves to anywhere in the code: the loader would run what
    // stands there before the program could say anything.
    if (Below(16) == 0) {
      ModuleLayout moved = layout_;
      moved.bytes = *bytes;
      moved.Headers().OptionalHeader.AddressOfEntryPoint =
          moved.Section(0).VirtualAddress + DWORD(Below(moved.Section(0).Misc.VirtualSize));
      *bytes = moved.bytes;
      return;
    }
    const size_t kind = Below(10);
    DWORD value = Below(3) == 0 ? DWORD(random_()) : kInteresting[Below(std::size(kInteresting))];
    if (Below(4) == 0) value = DWORD(bytes->size() + Below(16) - 8);
    if (kind < 4) {
      (*bytes)[Offset()] = char(random_());
    } else if (kind < 7) {
      const size_t at = Offset() & ~size_t(1);
      if (at + 2 <= bytes->size()) {
        (*bytes)[at] = char(value);
        (*bytes)[at + 1] = char(value >> 8);
      }
    } else {
      const size_t at = Offset() & ~size_t(3);
      for (size_t i = 0; i < 4 && at + i < bytes->size(); ++i)
        (*bytes)[at + i] = char(value >> (8 * i));
    }
  }

  const ModuleLayout &layout_;
  std::mt19937 random_;
};

std::string TempPath(const char *name) {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  return std::string(directory) + name;
}

UniqueFile Inheritable(const std::string &path, bool write) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return UniqueFile(CreateFileA(
      path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
      &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

struct Outcome {
  DWORD exit_code = 0;
  bool hung = false;
  std::string out, err;
};

// One run of lexsieve try on the module, a listed password on its standard input.
Outcome Run(const std::string &module) {
  Outcome outcome;
  const std::string in_path = TempPath("mutation-in.txt"), out_path = TempPath("mutation-out.txt"),
                    err_path = TempPath("mutation-err.txt");
  WriteWholeFile(in_path, "winter\n");
  {
    UniqueFile in = Inheritable(in_path, false), out = Inheritable(out_path, true),
               err = Inheritable(err_path, true);
    const std::string line = std::string("\"") + LEXSIEVE_PROGRAM + "\" try \"" + module + "\"";
    // The module is only an argument: a start that wine refuses says nothing of it, and the
    // runner tries it again.
    const ProcessEnd end =
        RunProcess(line, WithStandardHandles(in.get(), out.get(), err.get()),
                   [&](const PROCESS_INFORMATION &started) {
                     if (WaitForSingleObject(started.hProcess, kRunTimeoutMs) != WAIT_OBJECT_0) {
                       TerminateProcess(started.hProcess, 1);
                       WaitForSingleObject(started.hProcess, INFINITE);
                       outcome.hung = true;
                     }
                   });
    if (!end.started) {
      outcome.exit_code = ~DWORD(0);
      outcome.err = "cannot start " + line + " (error " + std::to_string(end.start_error) + ")";
      return outcome;
    }
    outcome.exit_code = end.exit_code;
  }
  outcome.out = ReadWholeFile(out_path);
  outcome.err = ReadWholeFile(err_path);
  return outcome;
}

// Mutations that every run makes first, whatever its seed, each with the end it must have: the
// entry point moved into the code, as a mutation once left a module that try loaded and whose
// run then ended with exit 1 and no line at all.
struct FixedMutation {
  const char *name;
  DWORD (*entry)(const IMAGE_SECTION_HEADER &code, DWORD built);  // the new entry point
};

const FixedMutation kFixedMutations[] = {
    {"entry point one byte into the entry routine",
     [](const IMAGE_SECTION_HEADER &, DWORD built) { return built + 1; }},
    {"entry point into the middle of the code",
     [](const IMAGE_SECTION_HEADER &code, DWORD) {
       return code.VirtualAddress + code.Misc.VirtualSize / 2 + 1;
     }},
    {"entry point at the code's first byte, where another function starts",
     [](const IMAGE_SECTION_HEADER &code, DWORD) { return code.VirtualAddress; }},
    {"entry point at the code's last byte",
     [](const IMAGE_SECTION_HEADER &code, DWORD) {
       return code.VirtualAddress + code.Misc.VirtualSize - 1;
     }},
};

std::string EntryMoved(const ModuleLayout &layout, const FixedMutation &row) {
  ModuleLayout moved = layout;
  DWORD &entry = moved.Headers().OptionalHeader.AddressOfEntryPoint;
  entry = row.entry(moved.Section(0), entry);
  return moved.bytes;
}

// What kind of end a documented one was, from what the program said.
std::string KindOf(const Outcome &outcome) {
  if (outcome.out.rfind("refused", 0) == 0 || outcome.out.rfind("accepted", 0) == 0) {
    return "loaded and screened";
  }
  if (outcome.err.find(": not a Lexsieve module: damaged: ") != std::string::npos) {
    return "refused as damaged";
  }
  if (outcome.err.find(": not a Lexsieve module: ") != std::string::npos) {
    return "refused as not Lexsieve's";
  }
  if (outcome.err.find(": wrong architecture: ") != std::string::npos) return "refused: machine";
  if (outcome.err.find(": cannot be loaded ") != std::string::npos) return "refused by the loader";
  return "";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: module_mutations SECONDS FINDINGS [SEED]\n");
    return 2;
  }
  const DWORD seconds = DWORD(strtoul(argv[1], nullptr, 10));
  const std::string findings = argv[2];
  const unsigned seed = argc > 3 ? unsigned(strtoul(argv[3], nullptr, 10)) : GetTickCount();
  ModuleLayout layout;
  if (!ReadModuleLayout(LEXSIEVE_BUILT_MODULE, &layout)) {
    fprintf(stderr, "module_mutations: cannot read %s\n", LEXSIEVE_BUILT_MODULE);
    return 2;
  }
  // A word list that refuses the password, so that a module that loads says so with exit 1.
  WriteWholeFile(system_paths::WordList(), "winter\n");
  CreateDirectoryA(findings.c_str(), nullptr);

  Mutator mutator(layout, seed);
  const std::string module = TempPath("mutant.dll");
  std::map<std::string, unsigned long> kinds;
  unsigned long runs = 0, failures = 0;
  for (const FixedMutation &row : kFixedMutations) {
    const std::string bytes = EntryMoved(layout, row);
    WriteWholeFile(module, bytes);
    const Outcome outcome = Run(module);
    ++runs;
    if (!outcome.hung && outcome.exit_code == 2 && KindOf(outcome) == "refused as damaged") {
      ++kinds["exit 2, refused as damaged"];
      continue;
    }
    ++failures;
    const std::string kept = findings + "\\finding-fixed-" + std::to_string(runs) + ".dll";
    WriteWholeFile(kept, bytes);
    fprintf(stderr, "module_mutations: %s: %s with status 0x%08lX, not refused as damaged; "
            "module kept as %s\n%s%s", row.name, outcome.hung ? "hung" : "ended",
            static_cast<unsigned long>(outcome.exit_code), kept.c_str(), outcome.out.c_str(),
            outcome.err.c_str());
  }
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < seconds * 1000) {
    const std::string bytes = mutator.Next();
    WriteWholeFile(module, bytes);
    const Outcome outcome = Run(module);
    ++runs;
    const std::string kind = KindOf(outcome);
    const bool documented = !outcome.hung && outcome.exit_code <= 2 && !kind.empty();
    if (documented) {
      ++kinds["exit " + std::to_string(outcome.exit_code) + ", " + kind];
      continue;
    }
    ++failures;
    const std::string kept =
        findings + "\\finding-" + std::to_string(seed) + "-" + std::to_string(runs) + ".dll";
    WriteWholeFile(kept, bytes);
    fprintf(stderr, "module_mutations: run %lu %s with status 0x%08lX; module kept as %s\n%s", runs,
            outcome.hung ? "hung" : "ended", static_cast<unsigned long>(outcome.exit_code),
            kept.c_str(), outcome.err.c_str());
  }
  printf("module mutations: %lu runs in %lu s (seed %u), %lu undocumented ends", runs,
         static_cast<unsigned long>(seconds), seed, failures);
  for (const auto &kind : kinds) printf("; %s: %lu", kind.first.c_str(), kind.second);
  printf("\n");
  DeleteFileA(module.c_str());
  return failures == 0 ? 0 : 1;
}
