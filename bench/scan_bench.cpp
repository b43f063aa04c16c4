// Times one word list under wine, in one process. Figures, each the median of ROUNDS rounds in ms,
// all figures taken in turn within a round, so that a slow moment of the machine falls on each:
//   module_absent, module_present  PasswordFilter through the installed module, for a password
//                                  that is not in the list and one that is (its last line)
//   module_words_absent            the same absent password with the processor's SSE2 denied to
//                                  the module (its IsProcessorFeaturePresent import replaced);
//                                  "-" for a module that asks nothing (x64, where SSE2 is part
//                                  of every processor)
//   bound                          open, map, read every byte once with SSE2, unmap, close: the
//                                  least a call can do when nothing is cached
//   reference                      open, map, the plain reference scan, unmap, close
//   warm_read, warm_sse2, warm_words
//                                  over a view mapped and read once before: reading every byte,
//                                  and the two scans of line_scan.cpp, with no page to fault in
//
// Usage: scan_bench MODULE LIST ROUNDS ABSENT PRESENT
//   MODULE and LIST are copied into the system directory as Lexsieve.dll and "allwords".
// Prints "name milliseconds" lines; exits 1 when a verdict is not the expected one.
#include <windows.h>
#include <emmintrin.h>
#include <ntsecapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "filter/line_scan.h"
#include "filter/tests/line_scan_reference.h"
#include "tools/common/import_patch.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"

namespace {

typedef BOOLEAN(NTAPI *PasswordFilterRoutine)(PUNICODE_STRING, PUNICODE_STRING, PUNICODE_STRING,
                                              BOOLEAN);

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// One figure: a call, timed once a round.
struct Figure {
  const char *name;
  std::function<void()> call;
  std::vector<double> times;
};

void Time(Figure &figure) {
  LARGE_INTEGER from, to;
  QueryPerformanceCounter(&from);
  figure.call();
  QueryPerformanceCounter(&to);
  figure.times.push_back(Milliseconds(from, to));
}

double Median(Figure &figure) {
  std::sort(figure.times.begin(), figure.times.end());
  return figure.times[figure.times.size() / 2];
}

// The list mapped afresh, as PasswordFilter maps it, for the two in-process figures.
class FreshMap {
 public:
  explicit FreshMap(const std::wstring &path) {
    file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    size_ = GetFileSize(file_, nullptr);
    mapping_ = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    view_ = static_cast<const unsigned char *>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
  }
  ~FreshMap() {
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
    CloseHandle(file_);
  }
  const unsigned char *view() const { return view_; }
  DWORD size() const { return size_; }

 private:
  HANDLE file_;
  HANDLE mapping_;
  const unsigned char *view_;
  DWORD size_;
};

// Every byte read once, sixteen at a time from the page-aligned view, folded so that the reads
// cannot be dropped.
unsigned ReadEveryByte(const unsigned char *view, DWORD size) {
  __m128i folds[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                      _mm_setzero_si128()};
  DWORD at = 0;
  for (; size - at >= 64; at += 64) {
    for (int i = 0; i < 4; ++i) {
      folds[i] = _mm_or_si128(folds[i],
                              _mm_load_si128(reinterpret_cast<const __m128i *>(view + at) + i));
    }
  }
  unsigned fold = 0;
  for (; at < size; ++at) fold |= view[at];
  const __m128i all = _mm_or_si128(_mm_or_si128(folds[0], folds[1]),
                                   _mm_or_si128(folds[2], folds[3]));
  return fold | unsigned(_mm_movemask_epi8(all));
}

BOOLEAN Screen(PasswordFilterRoutine filter, const std::string &password) {
  std::wstring wide(password.begin(), password.end());
  UNICODE_STRING empty = {0, 0, nullptr};
  UNICODE_STRING unicode = {USHORT(wide.size() * 2), USHORT(wide.size() * 2), &wide[0]};
  return filter(&empty, &empty, &unicode, FALSE);
}

BOOL WINAPI NoProcessorFeature(DWORD) { return FALSE; }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: scan_bench MODULE LIST ROUNDS ABSENT PRESENT\n");
    return 2;
  }
  const std::wstring module = system_paths::Module(), list = system_paths::WordList();
  const int rounds = std::max(1, atoi(argv[3]));
  const std::string absent = argv[4], present = argv[5];
  if (!CopyFileW(WideOf(std::string(argv[1])).c_str(), module.c_str(), FALSE) ||
      !CopyFileW(WideOf(std::string(argv[2])).c_str(), list.c_str(), FALSE)) {
    std::fprintf(stderr, "scan_bench: cannot install %s and %s\n", argv[1], argv[2]);
    return 2;
  }
  HMODULE loaded = LoadLibraryW(module.c_str());
  PasswordFilterRoutine filter = reinterpret_cast<PasswordFilterRoutine>(
      reinterpret_cast<void *>(GetProcAddress(loaded, "PasswordFilter")));
  if (filter == nullptr) {
    std::fprintf(stderr, "scan_bench: no PasswordFilter in %s\n", AnsiOf(module).c_str());
    return 2;
  }
  void *const asks_processor =
      ReplaceImport(loaded, "KERNEL32.dll", "IsProcessorFeaturePresent", nullptr);
  ReplaceImport(loaded, "KERNEL32.dll", "IsProcessorFeaturePresent", asks_processor);

  const unsigned char *word = reinterpret_cast<const unsigned char *>(absent.data());
  const uint32_t length = uint32_t(absent.size());
  bool verdicts = true;
  volatile unsigned sink = 0;
  const FreshMap warm(list);
  sink = sink + ReadEveryByte(warm.view(), warm.size());
  std::vector<Figure> figures = {
      {"module_absent", [&] { verdicts &= Screen(filter, absent) == TRUE; }},
      {"module_present", [&] { verdicts &= Screen(filter, present) == FALSE; }},
      {"module_words_absent",
       [&] {
         ReplaceImport(loaded, "KERNEL32.dll", "IsProcessorFeaturePresent",
                       reinterpret_cast<void *>(&NoProcessorFeature));
         verdicts &= Screen(filter, absent) == TRUE;
         ReplaceImport(loaded, "KERNEL32.dll", "IsProcessorFeaturePresent", asks_processor);
       }},
      {"bound",
       [&] {
         FreshMap map(list);
         sink = sink + ReadEveryByte(map.view(), map.size());
       }},
      {"reference",
       [&] {
         FreshMap map(list);
         verdicts &= !ReferenceListHoldsLine(map.view(), map.size(), word, length);
       }},
      {"warm_read", [&] { sink = sink + ReadEveryByte(warm.view(), warm.size()); }},
      {"warm_sse2",
       [&] { verdicts &= !ListHoldsLine(warm.view(), warm.size(), word, length, kScanSse2); }},
      {"warm_words",
       [&] { verdicts &= !ListHoldsLine(warm.view(), warm.size(), word, length, kScanWords); }},
  };
  // Each round starts one figure further on, so that no figure always follows the same one.
  // A module that never asks about the processor cannot be denied SSE2: that figure is not taken.
  if (asks_processor == nullptr) figures[2].call = nullptr;
  const int count = int(figures.size());
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < count; ++i) {
      Figure &figure = figures[(round + i) % count];
      if (figure.call) Time(figure);
    }
  }
  for (Figure &figure : figures) {
    if (figure.times.empty()) {
      std::printf("%s -\n", figure.name);
    } else {
      std::printf("%s %.4f\n", figure.name, Median(figure));
    }
  }
  if (!verdicts) std::fprintf(stderr, "scan_bench: a verdict was wrong\n");
  return verdicts ? 0 : 1;
}
