#include "tools/lexsieve/status/lsa_process.h"

#include <tlhelp32.h>

#include "tools/common/owners.h"
#include "tools/common/win32_text.h"

namespace {

const char kLsaProcessName[] = "lsass.exe";

// Without it an administrator may not read the modules of a system process. Failing to enable
// it is no finding of its own: the module list then tells.
void EnableDebugPrivilege() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) {
    return;
  }
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // A privilege's LUID holds only for the running system, so it is looked up by name each time.
  // AdjustTokenPrivileges can only enable what the token already holds, and it reports success
  // even when the privilege is missing, so its result would tell nothing here.
  if (!LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid)) return;
  AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
}

// The id of the first process named lsass.exe, or 0.
DWORD FindLsaProcess(DWORD *error) {
  // *error is written only when the snapshot itself fails. The caller starts it at 0, so an id of
  // 0 with error 0 means that no process matched, and an id of 0 with another error that the list
  // could not be taken.
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    *error = GetLastError();
    return 0;
  }
  PROCESSENTRY32 entry = {};
  // Process32First fails unless dwSize holds the structure's size beforehand; the module walk
  // below has the same need.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more;
       more = Process32Next(snapshot.get(), &entry)) {
    if (lstrcmpiA(entry.szExeFile, kLsaProcessName) == 0) return entry.th32ProcessID;
  }
  return 0;
}

std::string Process(const LsaProcess &lsa) {
  return std::string(kLsaProcessName) + " (process " + std::to_string(lsa.process_id) + ")";
}

}  // namespace

LsaProcess InspectLsaProcess(const PackageNames &names) {
  LsaProcess lsa = {LsaModule::kNoProcess, 0, 0, ""};
  EnableDebugPrivilege();
  lsa.process_id = FindLsaProcess(&lsa.error);
  if (lsa.process_id == 0) {
    if (lsa.error != 0) lsa.state = LsaModule::kCannotTell;
    return lsa;
  }
  // A snapshot of a process that is loading a module may fail with ERROR_BAD_LENGTH: try again.
  UniqueFile modules;
  // At most eight tries, without a pause. An error other than ERROR_BAD_LENGTH, such as access
  // denied, ends the loop at once, and the last error is still that of the failed snapshot when it
  // is stored below.
  for (int attempt = 0; attempt < 8 && !modules; ++attempt) {
    modules.reset(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, lsa.process_id));
    if (!modules && GetLastError() != ERROR_BAD_LENGTH) break;
  }
  if (!modules) {
    lsa.state = LsaModule::kCannotTell;
    lsa.error = GetLastError();
    return lsa;
  }
  // The list could be taken, so "not loaded" stands unless the walk finds the module.
  lsa.state = LsaModule::kNotLoaded;
  MODULEENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(modules.get(), &entry); more;
       more = Module32Next(modules.get(), &entry)) {
    // Compares the bare file name without regard to case, not the path: a copy loaded from another
    // folder counts as loaded too, and loaded_from shows where it came from.
    if (lstrcmpiA(entry.szModule, names.module_file) == 0) {
      lsa.state = LsaModule::kLoaded;
      lsa.loaded_from = entry.szExePath;
      break;
    }
  }
  return lsa;
}

std::string NotLoadedYet(const PackageNames &names) {
  return std::string("the running LSA has not loaded ") + names.module_file +
         ": until the machine restarts, password changes are not screened";
}

Check LsaLoadedCheck(const LsaProcess &lsa, const PackageList &packages,
                     const ProtectionState &protection, const PackageNames &names) {
  const std::string name = names.package;
  Check check = MakeCheck(KeyOf(names, "lsa_loaded").c_str(), TitleOf(names, "running LSA").c_str(),
                          Outcome::kError, "");
  if (lsa.process_id != 0) AddNumber(&check, "process_id", lsa.process_id);
  // Only the two states known to be on count as protection; an unknown or unreadable setting falls
  // through to the advice about the package list.
  const bool protected_lsa = protection.protection == Protection::kOn ||
                             protection.protection == Protection::kOnWithUefiLock;
  switch (lsa.state) {
    case LsaModule::kLoaded:
      check.outcome = Outcome::kOk;
      check.message = Process(lsa) + " has loaded " + lsa.loaded_from;
      AddText(&check, "loaded_from", lsa.loaded_from);
      break;
    case LsaModule::kNotLoaded:
      // The reasons are tried in order: protection first, because neither a restart nor setup
      // helps while it is on; then a package that is listed but awaits a restart; last a package
      // that is not listed, which setup has to add.
      check.message = Process(lsa) + " has not loaded " + name + ", so no password is " +
                      (names.hashes ? "screened against the breached-password store: "
                                    : "screened: ") +
                      (protected_lsa ? std::string("LSA protection keeps it out (see above)")
                       : NamesLexsieve(packages)
                           ? std::string("the package list names it, and the LSA loads its "
                                         "packages when it starts: restart the machine (after "
                                         "a restart, see the checks above for what kept it out)")
                           : "run " + std::string(names.install) + ", then restart");
      break;
    case LsaModule::kNoProcess:
      check.outcome = Outcome::kWarning;
      check.message = "no process named lsass.exe is running, so cannot tell whether the LSA "
                      "has loaded " + name;
      break;
    case LsaModule::kCannotTell:
      check.outcome = Outcome::kWarning;
      check.message = "cannot tell whether the LSA has loaded " + name + ": " +
                      (lsa.process_id != 0 ? "the module list of " + Process(lsa)
                                           : std::string("the list of processes")) +
                      " cannot be read (" + ErrorText(lsa.error) +
                      "); run lexsieve status as an administrator (a protected LSA refuses "
                      "even that)";
      break;
  }
  if (lsa.state == LsaModule::kNoProcess || lsa.state == LsaModule::kCannotTell) {
    check.untold = std::string("whether the running LSA has loaded ") +
                   (names.hashes ? name : std::string("it")) + " could not be told; to tell, " +
                   names.by_hand;
  }
  AddText(&check, "state", lsa.state == LsaModule::kLoaded       ? "loaded"
                           : lsa.state == LsaModule::kNotLoaded  ? "not_loaded"
                           : lsa.state == LsaModule::kNoProcess  ? "no_process"
                                                                 : "cannot_tell");
  return check;
}
