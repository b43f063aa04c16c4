#include "tools/lexsieve/status/status_verb.h"

#include <windows.h>

#include <stdio.h>

#include "tools/lexsieve/status/ansi_text.h"
#include "tools/lexsieve/status/event_source_check.h"
#include "tools/lexsieve/status/load_events.h"
#include "tools/lexsieve/status/lsa_process.h"
#include "tools/lexsieve/status/lsa_protection.h"
#include "tools/lexsieve/status/machine_role.h"
#include "tools/lexsieve/status/module_file_check.h"
#include "tools/lexsieve/status/package_list.h"
#include "tools/lexsieve/status/registry_read.h"
#include "tools/lexsieve/status/self_check.h"
#include "tools/lexsieve/status/system_log.h"
#include "tools/lexsieve/status/word_list_check.h"
#include "tools/lexsieve/system_files.h"
#include "tools/lexsieve/verbs.h"
#include "tools/try/module_check.h"

namespace {

const char kLsaKey[] = "SYSTEM\\CurrentControlSet\\Control\\Lsa";
const char kPolicyKey[] = "SOFTWARE\\Policies\\Microsoft\\Windows\\System";

const char kHelp[] =
    "usage: lexsieve status [--json]\n"
    "Tells whether this machine's LSA screens passwords with Lexsieve: one line per check,\n"
    "\"ok: \", \"warning: \" or \"error: \", then the check's name and what it found and what to\n"
    "do, then one \"verdict: \" line. Run it as an administrator.\n"
    "The checks, with their JSON keys:\n"
    "  module          Lexsieve.dll in the system directory: Lexsieve's, for this processor\n"
    "                  (path, machine, version, sha256)\n"
    "  package_list    \"Notification Packages\" names Lexsieve where the LSA reads it (packages)\n"
    "  event_source    the Verbwarden source of the Security log (event_message_file,\n"
    "                  types_supported)\n"
    "  lsa_protection  RunAsPPL, under the Lsa key and by Group Policy (state: not_set, off,\n"
    "                  on_uefi_lock, on, unknown, unreadable; decided_by: none, lsa_key, policy)\n"
    "  lsa_loaded      whether lsass.exe has loaded Lexsieve (state: loaded, not_loaded,\n"
    "                  no_process, cannot_tell; process_id, loaded_from)\n"
    "  lsa_load_event  the SAM's event 16953 for Lexsieve since the last start (error)\n"
    "  role            domain controller or not (role: domain_controller, server,\n"
    "                  workstation)\n"
    "  word_list       allwords, usable as the module opens it (path, lines, bytes, line_ends,\n"
    "                  lint_warnings, sha256)\n"
    "  self_check      the installed module refuses the list's first line and accepts a\n"
    "                  random password\n"
    "--json prints the same as one JSON object instead (UTF-8):\n"
    "  {\"format\": 1, \"computer\": NAME, \"program\": \"x86\" or \"x64\",\n"
    "   \"checks\": {KEY: {\"outcome\": \"ok\"|\"warning\"|\"error\", \"message\": TEXT,\n"
    "                  ...}, ...},\n"
    "   \"verdict\": TEXT, \"exit_status\": N}\n"
    "Exit status: 0 every check ok, 1 passwords are screened but something needs attention,\n"
    "2 passwords are not screened now, or the command line cannot be used.\n";

std::string ComputerName() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (GetComputerNameExA(ComputerNameDnsFullyQualified, name, &size) && size > 0) return name;
  size = sizeof name;
  return GetComputerNameA(name, &size) ? name : "";
}

// From a 32-bit program on 64-bit Windows, the files that the 64-bit LSA uses are out of sight.
Check NotFromWow64(const char *key, const char *title) {
  return MakeCheck(key, title, Outcome::kWarning,
                   "not checked by a 32-bit program on 64-bit Windows: run the x64 lexsieve.exe");
}

}  // namespace

std::vector<Check> CollectStatus() {
  std::vector<Check> checks;
  const bool wow64 = RunsUnderWow64();
  bool module_usable = false;
  if (wow64) {
    Check check = MakeCheck(
        "module", "module", Outcome::kError,
        "this is a 32-bit program on 64-bit Windows: it is shown SysWOW64 where it asks for "
        "System32, and the LSA there is 64-bit; run the x64 lexsieve.exe to check the module "
        "the LSA loads");
    check.at_next_start = true;
    checks.push_back(check);
  } else {
    checks.push_back(ModuleFileCheck(SystemModulePath(), &module_usable));
  }

  const PackageList packages = AnalysePackageList(
      ReadValue(HKEY_LOCAL_MACHINE, kLsaKey, "Notification Packages"));
  checks.push_back(PackageListCheck(packages));
  checks.push_back(EventSourceCheck(!wow64));

  const RawValue lsa_ppl = ReadValue(HKEY_LOCAL_MACHINE, kLsaKey, "RunAsPPL");
  const RawValue policy_ppl = ReadValue(HKEY_LOCAL_MACHINE, kPolicyKey, "RunAsPPL");
  checks.push_back(ProtectionCheck(lsa_ppl, policy_ppl));

  const LsaProcess lsa = wow64 ? LsaProcess{LsaModule::kCannotTell, 0, 0, ""} : InspectLsaProcess();
  checks.push_back(wow64 ? NotFromWow64("lsa_loaded", "running LSA")
                         : LsaLoadedCheck(lsa, packages, DecideProtection(lsa_ppl, policy_ppl)));

  const uint32_t started = LastStartTime();
  const SystemLog log = ReadSystemLogSince(started);
  checks.push_back(LoadEventCheck(FindLoadFailure(log.records, started), log.error));
  checks.push_back(MachineRoleCheck());

  bool list_usable = false;
  if (wow64) {
    checks.push_back(NotFromWow64("word_list", "word list"));
    checks.push_back(NotFromWow64("self_check", "self-check"));
  } else {
    checks.push_back(WordListCheck(WordListPath(), &list_usable));
    if (!module_usable) {
      checks.push_back(SelfCheckNotRun("the module cannot be used (see above)"));
    } else if (!list_usable) {
      checks.push_back(SelfCheckNotRun("the word list cannot be used (see above)"));
    } else {
      checks.push_back(SelfCheck(SystemModulePath(), WordListPath()));
    }
  }
  if (lsa.state == LsaModule::kLoaded) AllowForLoadedModule(&checks);
  return checks;
}

int RunStatus(const Arguments &arguments) {
  bool json = false;
  for (const std::wstring &argument : arguments) {
    if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
      fputs(kHelp, stdout);
      return 0;
    }
    if (argument == L"--json" && !json) {
      json = true;
      continue;
    }
    fprintf(stderr, "lexsieve: status: %s is not an option of status\n%s",
            AnsiOf(argument).c_str(), kHelp);
    return kUsageError;
  }
  const std::vector<Check> checks = CollectStatus();
  if (json) {
    fputs(FormatStatusJson(ComputerName(), MachineName(OwnMachine()), checks, Utf8OfAnsi).c_str(),
          stdout);
  } else {
    for (const std::string &line : FormatStatusLines(checks)) printf("%s\n", line.c_str());
  }
  fflush(stdout);
  return StatusExitStatus(checks);
}
