#include "tools/lexsieve/status/module_file_check.h"

#include <windows.h>

#include <vector>

#include "tools/common/module_gate.h"
#include "tools/common/owners.h"
#include "tools/common/sha256.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/list_trouble.h"
#include "tools/lexsieve/status/package_module.h"

namespace {

// Names the processor of this Windows rather than that of the file found, so that the advice also
// fits a module built for the wrong machine.
std::string CopyAdvice(const PackageNames &names) {
  return std::string("copy the ") + names.module_file + " built for " +
         MachineName(NativeMachine()) + " into " + AnsiOf(system_paths::Directory()) + ", then restart";
}

}  // namespace

std::string FileSha256(const std::wstring &path, unsigned long *error) {
  // The LSA holds its module open as an image: reading beside it is allowed.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    *error = GetLastError();
    return "";
  }
  Sha256 digest;
  std::vector<unsigned char> chunk(64 * 1024);
  for (;;) {
    DWORD count = 0;
    // A successful read of 0 bytes marks the end of the file. A file of 150,000 bytes comes as
    // 65,536, 65,536 and 18,928 bytes, then 0. A read that fails midway gives "" and not the
    // digest of a part.
    if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &count, nullptr)) {
      *error = GetLastError();
      return "";
    }
    if (count == 0) break;
    digest.Update(chunk.data(), count);
  }
  *error = 0;
  return HexDigest(digest.Finish());
}

Check ModuleFileCheck(const std::wstring &path, bool *usable, const PackageNames &names) {
  *usable = false;
  const std::string shown = AnsiOf(path);
  const std::string advice = CopyAdvice(names);
  Check check = MakeCheck(KeyOf(names, "module").c_str(), TitleOf(names, "module").c_str(),
                          Outcome::kError, "");
  check.at_next_start = true;
  AddText(&check, "path", shown);
  std::string what, removal;
  if (FolderInPlace(path, &what, &removal)) {
    check.message = shown + " " + what + ", not a file, so the LSA cannot load a module from it: " +
                    removal + ", then " + advice;
    return check;
  }
  const ModuleCheck found = CheckPackageModule(path, NativeMachine(), names);
  if (found.machine != 0) AddText(&check, "machine", MachineName(found.machine));
  switch (found.verdict) {
    case ModuleVerdict::kUsable: break;
    case ModuleVerdict::kNotFound:
      check.message = shown + " is not there, so the LSA loads no " + names.package + ": " + advice;
      return check;
    case ModuleVerdict::kUnreadable:
      if (found.error == ERROR_SHARING_VIOLATION) {
        check.message = shown + " is held open by another program that shares it with no one: "
                        "while it is held so, the LSA cannot load it, nor can this check read "
                        "it; close that program (Resource Monitor finds it: CPU, Associated "
                        "Handles, search for " + std::string(names.module_file) +
                        "), then run lexsieve status again";
        return check;
      }
      check.outcome = Outcome::kWarning;
      check.message = shown + " cannot be read (" + ErrorText(found.error) +
                      "), so cannot tell whether it is Lexsieve's" +
                      (names.hashes ? " breached-password module" : "") +
                      ": run lexsieve status as an administrator";
      return check;
    case ModuleVerdict::kWrongMachine:
      check.message = shown + " is built for " + MachineName(found.machine) + ", but the LSA " +
                      "of this Windows runs on " + MachineName(NativeMachine()) +
                      " and cannot load it: " + advice;
      return check;
    case ModuleVerdict::kNotAnImage:
    case ModuleVerdict::kDamaged:
    case ModuleVerdict::kNotADll:
    case ModuleVerdict::kNotLexsieve:
      check.message = shown + ": " + found.reason + "; " + advice;
      return check;
  }

  unsigned long error = 0;
  const std::string sha256 = FileSha256(path, &error);
  AddText(&check, "version", found.version);
  *usable = true;
  if (sha256.empty()) {
    check.outcome = Outcome::kWarning;
    check.message = shown + ": " + names.package + " " + found.version + " for " +
                    MachineName(found.machine) + ", but it cannot be read whole (" + ErrorText(error) +
                    "): run lexsieve status as an administrator";
    return check;
  }
  AddText(&check, "sha256", sha256);
  check.outcome = Outcome::kOk;
  check.message = shown + ": " + names.package + " " + found.version + " for " +
                  MachineName(found.machine) + ", SHA-256 " + sha256;
  return check;
}
