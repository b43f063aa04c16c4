#include "filter/dictionary_file.h"

#include "filter/dead_stack.h"
#include "filter/line_scan.h"

namespace {

const char kWordListName[] = "\\allwords";
const UINT kPathBufferSize = 260;

// The system directory followed by "\allwords", or false when the two do not fit the buffer.
bool BuildWordListPath(char (&path)[kPathBufferSize]) {
  const UINT directory = GetSystemDirectoryA(path, kPathBufferSize);
  if (directory == 0 || directory + sizeof kWordListName > kPathBufferSize) return false;
  for (UINT i = 0; i < sizeof kWordListName; ++i) path[directory + i] = kWordListName[i];
  return true;
}

// The SSE2 scan where the processor has SSE2. A build that targets SSE2 anyway, as every x64
// build does, needs no question; otherwise the processor is asked at each call, since the module
// keeps no answer between calls.
ScanMethod FastestScan() {
#if defined(__SSE2__)
  return kScanSse2;
#else
  return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? kScanSse2 : kScanWords;
#endif
}

}  // namespace

DictionaryFile::DictionaryFile()
    : file_(INVALID_HANDLE_VALUE), mapping_(NULL), view_(NULL), size_(0) {}

// Inline: Open is its only caller, so the module keeps no copy of its own.
inline bool DictionaryFile::Fail(DictionaryError error) {
  reporter_.ReportError(error);
  Close();
  return false;
}

bool DictionaryFile::Open() {
  char path[kPathBufferSize];
  if (!BuildWordListPath(path)) return Fail(FileNotFound);

  file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, NULL);
  if (file_ == INVALID_HANDLE_VALUE) return Fail(FileNotFound);

  // All bits set is also a real size; only the last error tells a failed query apart, and a
  // size that is not known cannot bound the scan.
  SetLastError(NO_ERROR);
  size_ = GetFileSize(file_, NULL);
  if (size_ == 0 || (size_ == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)) {
    return Fail(FileEmpty);
  }

  mapping_ = CreateFileMappingA(file_, NULL, PAGE_READONLY, 0, 0, NULL);
  if (mapping_ == NULL) return Fail(MappingFailed);

  view_ = static_cast<const unsigned char *>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
  if (view_ == NULL) return Fail(ViewFailed);
  return true;
}

bool DictionaryFile::Contains(const PasswordBuffer &password) const {
  const bool holds =
      ListHoldsLine(view_, size_, password, PasswordLength(password), FastestScan());
  // The scans hold the password's first and last byte repeated across a register, which the
  // compiler may spill into the scan's frame (x86 has few registers): clear what it left.
  WipeDeadStack();
  return holds;
}

void DictionaryFile::Close() {
  if (view_ != NULL) {
    UnmapViewOfFile(view_);
    view_ = NULL;
  }
  if (mapping_ != NULL) {
    CloseHandle(mapping_);
    mapping_ = NULL;
  }
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  size_ = 0;
}
