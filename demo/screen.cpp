// The demonstration's host: loads Lexsieve.dll from the system directory and screens each line of
// standard input (UTF-8) through its PasswordFilter, printing "refused" or "accepted" for each.
// Passwords come on standard input, never on the command line, where a process list shows them.
#include <windows.h>
#include <ntsecapi.h>

#include <cstdio>
#include <cstring>

typedef BOOLEAN(NTAPI *PasswordFilterRoutine)(PUNICODE_STRING, PUNICODE_STRING, PUNICODE_STRING,
                                              BOOLEAN);

int main() {
  char path[MAX_PATH + 16] = {};
  GetSystemDirectoryA(path, MAX_PATH);
  strcat(path, "\\Lexsieve.dll");
  HMODULE module = LoadLibraryA(path);
  PasswordFilterRoutine filter =
      module ? reinterpret_cast<PasswordFilterRoutine>(
                   reinterpret_cast<void *>(GetProcAddress(module, "PasswordFilter")))
             : nullptr;
  if (filter == nullptr) {
    std::fprintf(stderr, "cannot load PasswordFilter from %s\n", path);
    return 2;
  }
  char line[1024];
  wchar_t wide[1024];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    size_t length = std::strcspn(line, "\r\n");
    int units = MultiByteToWideChar(CP_UTF8, 0, line, int(length), wide, 1024);
    UNICODE_STRING password = {USHORT(units * 2), USHORT(units * 2), wide};
    std::printf("%s\n", filter(nullptr, nullptr, &password, FALSE) ? "accepted" : "refused");
    SecureZeroMemory(line, sizeof line);
    SecureZeroMemory(wide, sizeof wide);
  }
  FreeLibrary(module);
  return 0;
}
