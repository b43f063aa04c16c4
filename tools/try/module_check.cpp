/*
 * Judges a module file in stages, and the first stage that fails decides the verdict. Plain file
 * reads find the PE header, whose machine and DLL flag are compared first; after that the file is
 * opened again by its path for its version strings and event texts. Those two later checks answer
 * with a reason in words, and an empty reason means the check passed.
 */
#include "tools/try/module_check.h"

#include <vector>

namespace {

const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const DWORD kEventCount = 4;

// A short read counts as a failure, so a 10-byte file fails at its first header instead of leaving
// that header half filled.
bool ReadAt(HANDLE file, DWORD offset, void *bytes, DWORD length) {
  if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    return false;
  }
  DWORD count = 0;
  return ReadFile(file, bytes, length, &count, nullptr) && count == length;
}

// The value of a string of the version block's table 041904b0 (language 0x0419, UTF-16).
std::string VersionString(const std::vector<char> &block, const char *key) {
  void *value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\041904b0\\") + key;
  // A missing string and an empty one both come back as "", which matches neither expected name.
  if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || length == 0) return "";
  return static_cast<const char *>(value);
}

std::string VersionProblem(const std::string &path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return "it has no version block";
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return "it has no version block";
  if (VersionString(block, "InternalName") != "Lexsieve" ||
      VersionString(block, "ProductName") != "Verbwarden") {
    return "its version block is not Lexsieve's";
  }
  return "";
}

// The module opened as data, as the event viewer opens it for the texts: none of its code runs.
std::string MessageProblem(const std::string &path) {
  HMODULE data = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (data == nullptr) return "it cannot be opened as data";
  // Problems are collected here rather than returned at once, so that every path from here on
  // reaches FreeLibrary.
  std::string problem;
  if (FindResourceExA(data, RT_MESSAGETABLE, MAKEINTRESOURCEA(1), kEnglishUs) == nullptr) {
    problem = "it has no event texts (message table)";
  }
  for (DWORD identifier = 1; problem.empty() && identifier <= kEventCount; ++identifier) {
    char text[256];
    // The texts may hold inserts such as %1; no arguments are passed for them, so they must be
    // left unexpanded.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, data,
                       identifier, 0, text, sizeof text, nullptr) == 0) {
      problem = "its message table lacks event " + std::to_string(identifier);
    }
  }
  FreeLibrary(data);
  return problem;
}

}  // namespace

// This is the machine of the build, not of Windows: an x86 build on x64 Windows answers I386,
// because its process can load only x86 modules.
WORD OwnMachine() {
#if defined(__x86_64__) || defined(_M_X64)
  return IMAGE_FILE_MACHINE_AMD64;
#elif defined(__aarch64__) || defined(_M_ARM64)
  return IMAGE_FILE_MACHINE_ARM64;
#else
  return IMAGE_FILE_MACHINE_I386;
#endif
}

const char *MachineName(WORD machine) {
  switch (machine) {
    case IMAGE_FILE_MACHINE_I386: return "x86";
    case IMAGE_FILE_MACHINE_AMD64: return "x64";
    case IMAGE_FILE_MACHINE_ARM64: return "ARM64";
    case IMAGE_FILE_MACHINE_ARMNT: return "ARM";
    case IMAGE_FILE_MACHINE_IA64: return "Itanium";
    default: return "an unknown machine";
  }
}

ModuleCheck CheckModuleFile(const std::string &path) {
  ModuleCheck check = {ModuleVerdict::kUsable, 0, 0, ""};
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    check.error = GetLastError();
    const bool missing = check.error == ERROR_FILE_NOT_FOUND || check.error == ERROR_PATH_NOT_FOUND;
    check.verdict = missing ? ModuleVerdict::kNotFound : ModuleVerdict::kUnreadable;
    return check;
  }
  IMAGE_DOS_HEADER dos = {};
  DWORD signature = 0;
  IMAGE_FILE_HEADER header = {};
  const bool read = ReadAt(file, 0, &dos, sizeof dos);
  // Each read depends on the test before it. With e_lfanew at 0x80, the signature is read at 0x80
  // and the file header at 0x84. The field is signed, so it must be positive before the cast.
  const bool image = read && dos.e_magic == IMAGE_DOS_SIGNATURE && dos.e_lfanew > 0 &&
                     ReadAt(file, DWORD(dos.e_lfanew), &signature, sizeof signature) &&
                     signature == IMAGE_NT_SIGNATURE &&
                     ReadAt(file, DWORD(dos.e_lfanew) + sizeof signature, &header, sizeof header);
  CloseHandle(file);
  if (!image) {
    check.verdict = ModuleVerdict::kNotAnImage;
    return check;
  }
  check.machine = header.Machine;
  // The machine is compared before the DLL flag, so a program file for another machine is reported
  // as kWrongMachine.
  if (header.Machine != OwnMachine()) {
    check.verdict = ModuleVerdict::kWrongMachine;
  } else if ((header.Characteristics & IMAGE_FILE_DLL) == 0) {
    check.verdict = ModuleVerdict::kNotADll;
  } else {
    check.reason = VersionProblem(path);
    if (check.reason.empty()) check.reason = MessageProblem(path);
    if (!check.reason.empty()) check.verdict = ModuleVerdict::kNotLexsieve;
  }
  return check;
}
