/*
 * Makes, reads, identifies and removes the files that tests work on, straight through the Win32
 * file calls. The WriteWholeFile overloads differ in the open alone and leave the bytes to
 * WriteAll. RemovedAtEnd keeps wide paths, ANSI ones converted by WideOfAnsi, so that one
 * destructor can remove both kinds. Failures come back as false, an empty string or "(none)",
 * except in MoveAside and that destructor, which ignore them.
 */
#include "tests/wine/support/files.h"

#include <windows.h>

#include "tools/common/owners.h"

namespace {

// CREATE_ALWAYS has already emptied the file, so no bytes means nothing left to do. A short write
// counts as a failure.
bool WriteAll(const UniqueFile &file, const std::string &bytes) {
  if (!file) return false;
  DWORD written = 0;
  return bytes.empty() ||
         (WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
          written == bytes.size());
}

// A test's ANSI path as the wide calls take it.
std::wstring WideOfAnsi(const std::string &path) {
  std::wstring wide(path.size(), L'\0');
  // The length is passed, so no terminator is counted; an empty path or a failed conversion gives
  // 0, and so an empty string.
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), &wide[0],
                                         int(wide.size()));
  wide.resize(length > 0 ? size_t(length) : 0);
  return wide;
}

}  // namespace

bool WriteWholeFile(const std::string &path, const std::string &bytes) {
  return WriteAll(UniqueFile(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr)),
                  bytes);
}

bool WriteWholeFile(const std::wstring &path, const std::string &bytes) {
  return WriteAll(UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr)),
                  bytes);
}

bool WriteLargeFile(const std::string &path, unsigned long long size, const std::string &head,
                    const std::string &tail) {
  const UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  // Keeps size - tail.size() from wrapping below zero. The old file is already gone when this test
  // fails.
  if (!file || head.size() + tail.size() > size) return false;
  DWORD written = 0;
  LARGE_INTEGER at;
  // For size 4096 and a 6-byte tail, the tail starts at 4090 and leaves the pointer at 4096, where
  // SetEndOfFile fixes the length; with no tail the seek alone brings it there.
  at.QuadPart = LONGLONG(size - tail.size());
  return (head.empty() ||
          WriteFile(file.get(), head.data(), DWORD(head.size()), &written, nullptr)) &&
         SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) &&
         (tail.empty() ||
          WriteFile(file.get(), tail.data(), DWORD(tail.size()), &written, nullptr)) &&
         SetEndOfFile(file.get());
}

std::string ReadWholeFile(const std::string &path) {
  const UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string bytes;
  if (!file) return bytes;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes.append(buffer, count);
  }
  return bytes;
}

void MoveAside(const std::string &path) {
  static unsigned moved = 0;
  // Process id and counter keep the names apart: the first move of a.dll in process 40 gives
  // a.dll.40.1.old.
  const std::string aside = path + "." + std::to_string(GetCurrentProcessId()) + "." +
                            std::to_string(++moved) + ".old";
  if (MoveFileExA(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(aside.c_str());
  }
}

std::string FileIdentityOf(const std::string &path) {
  // Access 0 asks for no read or write, and all sharing is granted, so a file that others hold
  // open can still be identified.
  UniqueFile file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (!file || !GetFileInformationByHandle(file.get(), &information)) return "(none)";
  return std::to_string(information.dwVolumeSerialNumber) + ":" +
         std::to_string(information.nFileIndexHigh) + ":" +
         std::to_string(information.nFileIndexLow);
}

RemovedAtEnd::RemovedAtEnd(std::initializer_list<std::string> paths) {
  for (const std::string &path : paths) Add(path);
}

RemovedAtEnd::~RemovedAtEnd() {
  // Last first, so that a folder can be added before the files in it: RemoveDirectoryW takes only
  // an empty folder.
  for (auto path = paths_.rbegin(); path != paths_.rend(); ++path) {
    if (!DeleteFileW(path->c_str())) RemoveDirectoryW(path->c_str());
  }
}

std::string RemovedAtEnd::Add(const std::string &path) {
  paths_.push_back(WideOfAnsi(path));
  return path;
}

const std::wstring &RemovedAtEnd::Add(const std::wstring &path) {
  paths_.push_back(path);
  // The reference points into paths_: it holds until the next Add, which may move the elements.
  return paths_.back();
}

bool AwaitChangeIn(const std::string &folder, const std::function<bool()> &start,
                   const std::function<bool()> &done) {
  // Watched before the program starts, so that no change it makes can come before the watch.
  const HANDLE changes = FindFirstChangeNotificationA(
      folder.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES);
  if (changes == INVALID_HANDLE_VALUE) return false;
  bool held = start();
  if (held) {
    while (!done()) {
      // Re-armed before done() is asked again, so that a change during that check still wakes the
      // next wait. The 10 s start afresh with each change.
      if (WaitForSingleObject(changes, 10000) != WAIT_OBJECT_0 ||
          !FindNextChangeNotification(changes)) {
        held = done();
        break;
      }
    }
  }
  FindCloseChangeNotification(changes);
  return held;
}
