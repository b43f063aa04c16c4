// A GetSystemDirectoryA that reports a directory of the given length, for the tests that make the
// modules' call fail or answer with a directory too long for their path buffer.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

// Length 0 fails; a directory that does not fit is not written and the size it needs, with its
// terminating zero, is returned instead, as the system does; else "C:\ddd..." is written.
inline UINT FakeSystemDirectoryA(LPSTR buffer, UINT size, UINT length) {
  if (length == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (length >= size) return length + 1;
  const std::string directory = "C:\\" + std::string(length - 3, 'd');
  memcpy(buffer, directory.c_str(), length + 1);
  return length;
}
