// Other names of a file under wine, for tests that give a program a file by a name it must see
// through.
#pragma once

#include <ctype.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"

// The path on the Unix side, as wine's Z: drive shows it ("Z:\tmp\..."): wine's own export,
// absent on Windows; "" when there is none.
inline std::string ZDrivePath(const std::string &path) {
  typedef char *(__cdecl * UnixName)(const WCHAR *);
  const UnixName unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return "";
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  char *name = unix_name(wide);
  if (name == nullptr) return "";
  std::string z = std::string("Z:") + name;
  HeapFree(GetProcessHeap(), 0, name);
  for (char &c : z) c = c == '/' ? '\\' : c;
  return z;
}

// The Unix path itself, for a Unix program that wine starts.
inline std::string UnixPath(const std::string &path) {
  std::string z = ZDrivePath(path);
  if (z.empty()) return "";
  z.erase(0, 2);
  for (char &c : z) c = c == '\\' ? '/' : c;
  return z;
}

inline std::string Upper(std::string text) {
  for (char &c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}

// One other name of a file of the system directory, made ready by make: "" when it cannot be
// made. A link is a file of its own, for the caller to delete after use.
struct OtherSpelling {
  const char *name;
  std::function<std::string()> make;
  bool link;
};

// The names under which a program must know path, a file of the system directory, for itself:
// another letter case, the Z: drive, \\?\, .\ and ..\ (relative to the system directory, which
// the caller makes the current one), a trailing dot, a hard link and a symbolic one (named after
// the file, so that tests of two files may run at once).
inline std::vector<OtherSpelling> OtherSpellingsOf(const std::string &path) {
  const std::string system = SystemDirectory();
  const std::string name = path.substr(path.rfind('\\') + 1);
  return {
      {"other letter case", [=] { return Upper(path); }, false},
      {"the Z: drive", [=] { return ZDrivePath(path); }, false},
      {"\\\\?\\", [=] { return "\\\\?\\" + path; }, false},
      {".\\ in the system directory", [=] { return ".\\" + name; }, false},
      {"..\\ from the system directory",
       [=] { return "..\\" + system.substr(system.rfind('\\') + 1) + "\\" + name; }, false},
      {"a trailing dot", [=] { return path + "."; }, false},
      {"a hard link",
       [=] {
         const std::string link = WriteScratchFile(("hard-link-to-" + name).c_str(), "");
         DeleteFileA(link.c_str());
         return CreateHardLinkA(link.c_str(), path.c_str(), nullptr) ? link : std::string();
       },
       true},
      // Wine makes no symbolic link that it follows itself (CreateSymbolicLink under wine 8
      // succeeds, and the name then opens nothing); it follows a Unix one, as Windows follows
      // its own: ln, which wine starts as it starts any program, makes it. Wine reports no
      // reliable exit status for a Unix program: the link is taken as made once it reads as the
      // file.
      {"a symbolic link",
       [=] {
         const std::string link = WriteScratchFile(("symbolic-link-to-" + name).c_str(), "");
         DeleteFileA(link.c_str());
         const std::string target = UnixPath(path), unix_link = UnixPath(link);
         if (target.empty() || unix_link.empty()) return std::string();
         std::string command = "Z:\\bin\\ln -s " + target + " " + unix_link;
         const std::string bytes = ReadWholeFile(path);
         const bool made = AwaitChangeIn(
             link.substr(0, link.rfind('\\')),
             [&] {
               STARTUPINFOA startup = {};
               startup.cb = sizeof startup;
               PROCESS_INFORMATION started = {};
               if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &started)) {
                 return false;
               }
               CloseHandle(started.hThread);
               CloseHandle(started.hProcess);
               return true;
             },
             [&] { return ReadWholeFile(link) == bytes; });
         return made ? link : std::string();
       },
       true},
  };
}

// Runs check on each other name of path, from the system directory (for the relative names),
// each made ready before and a link deleted after; a name that cannot be made fails the test.
inline void ForEachOtherSpelling(const std::string &path,
                                 const std::function<void(const std::string &name)> &check) {
  char directory[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, directory);
  if (!SetCurrentDirectoryA(SystemDirectory().c_str())) {
    ADD_FAILURE() << "cannot make " << SystemDirectory() << " the current directory";
    return;
  }
  for (const OtherSpelling &row : OtherSpellingsOf(path)) {
    SCOPED_TRACE(row.name);
    const std::string name = row.make();
    SCOPED_TRACE(name);
    if (name.empty()) {
      ADD_FAILURE() << "could not make " << row.name << " (error " << GetLastError() << ")";
      continue;
    }
    check(name);
    if (row.link) DeleteFileA(name.c_str());
  }
  SetCurrentDirectoryA(directory);
}
