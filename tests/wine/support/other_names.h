// Other names of a file under wine, for tests that give a program a file by a name it must see
// through.
#pragma once

#include <ctype.h>
#include <windows.h>

#include <string>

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
