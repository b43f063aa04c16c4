// Times LexsieveHashes.dll per call under wine, in one process, against the least such a call
// can do, warm and with the store's pages dropped from the page cache before each call.
//
// Usage: hashes_bench MODULE STORE CALLS PRESENT SIDE_CALLS
//   MODULE is copied into the system directory as LexsieveHashes.dll; STORE, the Linux path of
//   the store, is already linked there as "allhashes" (bench/hashes-run). Half the CALLS
//   passwords are "bench-present-I" (I below PRESENT), which the store holds, half
//   "bench-absent-I", in a shuffled order. SIDE_CALLS (at most CALLS) cold calls of the two
//   figures that map the store, whose read-ahead under wine reads far more than the calls need.
//
// The figures:
//   module  PasswordFilter through the installed package
//   bound   open the store, map one 64 KiB view, read one byte of it, unmap, close
//   reads   open, the lookup's own reads at their offsets (header, index record, bucket), close:
//           the package's way, without the hashing
//   reads-unhinted  (cold only) the same reads with the store opened without
//           FILE_FLAG_RANDOM_ACCESS, which wine passes on to Linux as posix_fadvise RANDOM: what
//           the system's read-ahead adds without it
//   views   open, map, for each of those reads a view of the 64 KiB around it (two where a read
//           crosses a 64 KiB boundary: a view starts at a multiple of 64 KiB), read it, unmap,
//           close: the other way
// Warm: after one untimed pass over all the passwords, the four in turn for each password, so
// that a slow moment of the machine falls on each. Cold: the store's pages dropped before each
// call (posix_fadvise DONTNEED), and what the disk read for the call counted from this process's
// read_bytes, beside the pages the lookup itself asks for.
// Prints "figure median_us p99_us calls", "disk-pages-figure mean largest" and
// "requested-pages mean largest" lines; exits 1 on a wrong verdict.
#include <windows.h>

#include <ntsecapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/linux_calls.h"
#include "bench/package_timing.h"
#include "hash_store/nt_hash.h"
#include "hash_store/store_lookup.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"

namespace {

const DWORD kGranularity = 64 * 1024;

struct Read {
  uint64_t offset;
  uint32_t size;
};

struct Password {
  std::wstring text;
  bool present;
  std::vector<Read> reads;  // the lookup's, in order
};

struct Recorder {
  HANDLE file;
  std::vector<Read> *reads;
};

bool RecordingRead(void *context, uint64_t offset, unsigned char *bytes, uint32_t size) {
  Recorder &recorder = *static_cast<Recorder *>(context);
  recorder.reads->push_back({offset, size});
  OVERLAPPED at = {};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD read = 0;
  return ReadFile(recorder.file, bytes, size, &read, &at) && read == size;
}

size_t PagesOf(const std::vector<Read> &reads) {
  std::set<uint64_t> pages;
  for (const Read &read : reads) {
    for (uint64_t page = read.offset / 4096; page <= (read.offset + read.size - 1) / 4096; ++page) {
      pages.insert(page);
    }
  }
  return pages.size();
}

volatile unsigned char sink;

HANDLE OpenStore(const std::wstring &path, DWORD hint = FILE_FLAG_RANDOM_ACCESS) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | hint, nullptr);
}

void Bound(const std::wstring &path) {
  HANDLE file = OpenStore(path);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const unsigned char *view =
      static_cast<const unsigned char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kGranularity));
  if (view != nullptr) sink = view[0];
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(file);
}

void Reads(const std::wstring &path, const Password &password,
           DWORD hint = FILE_FLAG_RANDOM_ACCESS) {
  unsigned char bytes[kStoreLookupWindow];
  HANDLE file = OpenStore(path, hint);
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  for (const Read &read : password.reads) {
    OVERLAPPED at = {};
    at.Offset = DWORD(read.offset);
    at.OffsetHigh = DWORD(read.offset >> 32);
    DWORD done = 0;
    ReadFile(file, bytes, read.size, &done, &at);
    sink = bytes[0];
  }
  CloseHandle(file);
}

void Views(const std::wstring &path, const Password &password) {
  HANDLE file = OpenStore(path);
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  for (const Read &read : password.reads) {
    for (uint64_t base = read.offset / kGranularity * kGranularity; base < read.offset + read.size;
         base += kGranularity) {
      const uint64_t length = std::min<uint64_t>(kGranularity, uint64_t(size.QuadPart) - base);
      const unsigned char *view = static_cast<const unsigned char *>(
          MapViewOfFile(mapping, FILE_MAP_READ, DWORD(base >> 32), DWORD(base), SIZE_T(length)));
      if (view == nullptr) continue;
      const uint64_t from = std::max(base, read.offset);
      const uint64_t to = std::min(base + length, read.offset + read.size);
      unsigned char sum = 0;
      for (uint64_t at = from; at < to; at += 16) sum ^= view[at - base];
      sink = sum;
      UnmapViewOfFile(view);
    }
  }
  CloseHandle(mapping);
  CloseHandle(file);
}

BOOLEAN Screen(PasswordFilterRoutine filter, Password &password) {
  UNICODE_STRING secret = {USHORT(password.text.size() * 2), USHORT(password.text.size() * 2),
                           &password.text[0]};
  return filter(nullptr, nullptr, &secret, FALSE);
}

struct Figure {
  std::string name;
  std::vector<double> times;
  std::vector<long long> disk_pages;  // cold only
};

template <typename Call>
void Time(Figure &figure, bool cold, long long store_fd, Call call) {
  if (cold) LinuxDropPages(store_fd);
  const long long disk_before = cold ? BytesReadFromDisk() : 0;
  LARGE_INTEGER from, to;
  QueryPerformanceCounter(&from);
  call();
  QueryPerformanceCounter(&to);
  figure.times.push_back(Microseconds(from, to));
  if (cold) figure.disk_pages.push_back((BytesReadFromDisk() - disk_before) / 4096);
}

long long Largest(const std::vector<long long> &values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double Mean(const std::vector<long long> &values) {
  double sum = 0;
  for (long long value : values) sum += double(value);
  return values.empty() ? 0 : sum / double(values.size());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: hashes_bench MODULE STORE CALLS PRESENT SIDE_CALLS\n");
    return 2;
  }
  const std::wstring store_path = system_paths::HashStore();
  PasswordFilterRoutine filter = nullptr;
  if (InstallPackage(argv[1], &filter) == nullptr) return 1;
  const long long store_fd = LinuxOpen(argv[2]);
  if (store_fd < 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  const int calls = std::atoi(argv[3]);
  const int present = std::atoi(argv[4]);
  const int side_calls = std::min(calls, std::atoi(argv[5]));

  // The passwords, and the reads that the lookup makes for each.
  std::mt19937 random(20);
  std::vector<Password> passwords;
  for (int i = 0; i < calls; ++i) {
    const bool in_store = i % 2 == 0;
    const std::string text = in_store ? "bench-present-" + std::to_string(random() % present)
                                      : "bench-absent-" + std::to_string(i);
    passwords.push_back({std::wstring(text.begin(), text.end()), in_store, {}});
  }
  std::shuffle(passwords.begin(), passwords.end(), random);
  HANDLE store = OpenStore(store_path);
  LARGE_INTEGER store_size;
  if (store == INVALID_HANDLE_VALUE || !GetFileSizeEx(store, &store_size)) {
    std::fprintf(stderr, "cannot open %s\n", AnsiOf(store_path).c_str());
    return 1;
  }
  std::vector<long long> requested;
  for (Password &password : passwords) {
    Md4State state;
    NtHash hash;
    ComputeNtHash(reinterpret_cast<const uint16_t *>(password.text.data()),
                  uint32_t(password.text.size()), state, hash);
    Recorder recorder = {store, &password.reads};
    StoreLayout layout;
    const StoreLookupResult result =
        LookUpStoreHash(&RecordingRead, &recorder, uint64_t(store_size.QuadPart), hash, layout);
    if (result != (password.present ? kHashPresent : kHashAbsent)) {
      std::fprintf(stderr, "the store does not answer as the benchmark expects\n");
      return 1;
    }
    requested.push_back((long long)PagesOf(password.reads));
  }
  CloseHandle(store);

  // Warm: one untimed pass, then the four figures in turn for each password.
  Figure warm[4] = {{"module", {}, {}}, {"bound", {}, {}}, {"reads", {}, {}}, {"views", {}, {}}};
  bool wrong = false;
  for (int round = 0; round < 2; ++round) {
    for (Password &password : passwords) {
      BOOLEAN verdict = 2;
      if (round == 0) {
        Screen(filter, password);
        continue;
      }
      Time(warm[0], false, store_fd, [&] { verdict = Screen(filter, password); });
      wrong |= verdict != (password.present ? FALSE : TRUE);
      Time(warm[1], false, store_fd, [&] { Bound(store_path); });
      Time(warm[2], false, store_fd, [&] { Reads(store_path, password); });
      Time(warm[3], false, store_fd, [&] { Views(store_path, password); });
    }
  }
  // Cold: each figure in a pass of its own, so that the read-ahead a mapping starts is not
  // counted against the next call of another figure. The mappings read far more than a page
  // under wine: side_calls of them.
  Figure cold[5] = {{"module", {}, {}},
                    {"reads", {}, {}},
                    {"bound", {}, {}},
                    {"views", {}, {}},
                    {"reads-unhinted", {}, {}}};
  for (Password &password : passwords) {
    BOOLEAN verdict = 2;
    Time(cold[0], true, store_fd, [&] { verdict = Screen(filter, password); });
    wrong |= verdict != (password.present ? FALSE : TRUE);
  }
  for (Password &password : passwords)
    Time(cold[1], true, store_fd, [&] { Reads(store_path, password); });
  for (int i = 0; i < side_calls; ++i) Time(cold[2], true, store_fd, [&] { Bound(store_path); });
  for (int i = 0; i < side_calls; ++i) {
    Time(cold[3], true, store_fd, [&] { Views(store_path, passwords[size_t(i)]); });
  }
  for (Password &password : passwords) {
    Time(cold[4], true, store_fd, [&] { Reads(store_path, password, 0); });
  }
  if (wrong) {
    std::fprintf(stderr, "a verdict of the package is wrong\n");
    return 1;
  }
  for (const Figure &figure : warm) {
    std::printf("warm-%s %.2f %.2f %zu\n", figure.name.c_str(), Percentile(figure.times, 0.5),
                Percentile(figure.times, 0.99), figure.times.size());
  }
  for (const Figure &figure : cold) {
    std::printf("cold-%s %.2f %.2f %zu\n", figure.name.c_str(), Percentile(figure.times, 0.5),
                Percentile(figure.times, 0.99), figure.times.size());
    std::printf("disk-pages-%s %.2f %lld\n", figure.name.c_str(), Mean(figure.disk_pages),
                Largest(figure.disk_pages));
  }
  std::printf("requested-pages %.2f %lld\n", Mean(requested), Largest(requested));
  return 0;
}
