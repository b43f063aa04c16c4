/*
 * Runs the status verb: it reads the options, gathers the checks, prints them as lines or as one
 * JSON object, and turns them into the exit status. CollectStatus reads the registry values and
 * the System log that several checks share, and appends the results in the order they are printed.
 * What it finds about the module file and the word list decides whether the self-check can run.
 * Whether the running LSA has a module loaded decides, once the list is complete, which errors are
 * softened to warnings.
 */
#include "tools/lexsieve/status/status_verb.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "tools/common/command_words.h"
#include "tools/common/module_file.h"
#include "tools/common/module_gate.h"
#include "tools/common/system_names.h"
#include "tools/common/system_paths.h"
#include "tools/lexsieve/verb.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/event_source_check.h"
#include "tools/lexsieve/status/hashes_status.h"
#include "tools/lexsieve/status/load_events.h"
#include "tools/lexsieve/status/lsa_process.h"
#include "tools/lexsieve/status/lsa_protection.h"
#include "tools/lexsieve/status/machine_role.h"
#include "tools/lexsieve/status/module_file_check.h"
#include "tools/lexsieve/status/package_list.h"
#include "tools/lexsieve/status/registry_read.h"
#include "tools/lexsieve/status/self_check.h"
#include "tools/lexsieve/status/system_log.h"
#include "tools/lexsieve/status/temporary_lists.h"
#include "tools/lexsieve/status/word_list_check.h"

namespace {

// Holds both "Notification Packages" and RunAsPPL. RunAsPPL can also be set under the policy key
// below, so both places are read before protection is decided.
const char kLsaKey[] = kLsaRegistryKey;
const char kPolicyKey[] = "SOFTWARE\\Policies\\Microsoft\\Windows\\System";

// Goes to standard output when help is asked for, and to standard error after a refused option.
// LEXSIEVE_USAGE_STATUS_LINE is joined in by literal concatenation, so it has to stay a string
// literal.
const char kHelp[] =
    "usage: lexsieve status [--json] [--verify]\n"
    "Tells whether this machine's LSA screens passwords with Lexsieve: one line per check,\n"
    "\"ok: \", \"warning: \" or \"error: \", then the check's name and what it found and what to\n"
    "do, then one \"verdict: \" line. Run it as an administrator, with the lexsieve.exe built\n"
    "for this Windows (the x64 one on 64-bit Windows).\n"
    "The checks, with their JSON keys:\n"
    "  module          Lexsieve.dll in the system directory: Lexsieve's, for this processor\n"
    "                  (path, machine, version as \"1.0.0.1\", sha256)\n"
    "  package_list    \"Notification Packages\" names Lexsieve where the LSA reads it\n"
    "                  (packages: an array of the names the LSA reads, in order)\n"
    "  event_source    the Verbwarden source of the Security log (event_message_file,\n"
    "                  types_supported)\n"
    "  lsa_protection  RunAsPPL, under the Lsa key and by Group Policy (state: not_set, off,\n"
    "                  on_uefi_lock, on, unknown, unreadable; decided_by: none, lsa_key, policy)\n"
    "  lsa_loaded      whether lsass.exe has loaded Lexsieve (state: loaded, not_loaded,\n"
    "                  no_process, cannot_tell; process_id, loaded_from)\n"
    "  lsa_load_event  the SAM's event 16953 for Lexsieve since the last start (error)\n"
    "  role            domain controller or not (role: domain_controller, server,\n"
    "                  workstation)\n"
    "  word_list       allwords, usable as the module opens it (path, lines, bytes, line_ends:\n"
    "                  {\"lf\": N, \"cr_lf\": N, \"cr\": N}, lint_warnings, sha256)\n"
    "  self_check      the installed module refuses the first line of the list that a password\n"
    "                  can match, and accepts a random password\n"
    "  temporary_lists copies that stopped runs left in the system directory: update-list's\n"
    "                  and update-hashes' (allwords.PID-N.new, allhashes.PID-N.new) and the\n"
    "                  package's allhashes.kept-by-package (files: an array of names, bytes,\n"
    "                  sizes: {NAME: bytes})\n"    "Where the breached-password package is installed (LexsieveHashes listed, its event source\n"
    "registered, or allhashes in place), its checks follow, with the facts of the word list's:\n"
    "  hashes_module, hashes_package_list, hashes_event_source, hashes_lsa_loaded,\n"
    "  hashes_lsa_load_event\n"
    "                  as module to lsa_load_event, for LexsieveHashes.dll and its source\n"
    "                  LexsieveHashes\n"
    "  hash_store      allhashes, its header as the module checks it against the file's size\n"
    "                  (path, bytes, entries, digest: the entries' SHA-256 as the header gives it,\n"
    "                  built: the time of the inputs it was built from, verified: \"header\",\n"
    "                  or with --verify \"whole\" or \"failed\")\n"
    "  hashes_self_check  the installed LexsieveHashes.dll refuses the store's self-check\n"
    "                  password and accepts a random password\n"
    "Where it is not, one check says so instead:\n"
    "  hashes          breached-password screening is not installed (state: \"not_installed\"),\n"
    "                  or a store is in place with neither entry, a warning (state:\n"
    "                  \"store_not_screened\", path)\n"
    "--verify reads the whole store (16 GB for the full corpus: minutes) and checks every index\n"
    "record, every entry and the digest, as update-hashes checks a store before it places it.\n"
    "A figure that was not found is left out.\n"
    "--json prints the same as one JSON object instead (UTF-8):\n"
    "  {\"format\": 2, \"computer\": NAME, \"program\": \"x86\" or \"x64\",\n"
    "   \"program_version\": \"1.0.0.1\" (null where the program has no version block),\n"
    "   \"checked_at\": the time of the check in UTC, as \"2026-12-24T23:07:16Z\",\n"
    "   \"checks\": {KEY: {\"outcome\": \"ok\"|\"warning\"|\"error\", \"message\": TEXT,\n"
    "                  ...}, ...},\n"
    "   \"screened\": true, false, or null where it cannot be told,\n"
    "   \"verdict\": TEXT, \"exit_status\": N}\n"
    "Exit status: 0 every check ok; 1 passwords are screened but something needs attention, or\n"
    "whether the running LSA has loaded Lexsieve cannot be told; 2 passwords are not screened\n"
    "now (by the word list, or by the breached-password store where it is installed);\n"
    LEXSIEVE_USAGE_STATUS_LINE ", or this is the 32-bit program on\n"
    "64-bit Windows (which says so on standard error, and nothing about the machine).\n";

// Prefers the fully qualified DNS name and falls back to the NetBIOS name when the first call
// fails or gives an empty name; "" when both fail.
std::string ComputerName() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (GetComputerNameExA(ComputerNameDnsFullyQualified, name, &size) && size > 0) return name;
  // The first call writes a length back into size even when it fails, so the buffer's real size is
  // set again before the second.
  size = sizeof name;
  return GetComputerNameA(name, &size) ? name : "";
}

}  // namespace

// Reads the version resource mapped in with the running program, so no file is opened and nothing
// has to be freed. A step that fails leaves a null pointer or a zero size, which one test below
// turns into "".
std::string ProgramVersion() {
  const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(VS_VERSION_INFO),
                                    MAKEINTRESOURCEA(16));  // RT_VERSION
  const HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
  const unsigned char *block =
      loaded != nullptr ? static_cast<const unsigned char *>(LockResource(loaded)) : nullptr;
  const DWORD size = found != nullptr ? SizeofResource(nullptr, found) : 0;
  // The fixed part follows the root's header and its key "VS_VERSION_INFO", at offset 40.
  const DWORD at = 40;
  // Offset 40 is three 2-byte words (6), the key's 16 UTF-16 units with its terminator (32), and 2
  // bytes of padding to a 4-byte boundary. The fixed part takes 52 bytes, so a resource under 92
  // bytes is turned away before the copy could read past its end.
  if (block == nullptr || size < at + sizeof(VS_FIXEDFILEINFO)) return "";
  VS_FIXEDFILEINFO fixed;
  // Copied out instead of read through a cast pointer, so nothing depends on how the block is
  // aligned.
  memcpy(&fixed, block + at, sizeof fixed);
  // The signature that marks a VS_FIXEDFILEINFO; without it the bytes at this offset cannot be
  // taken for version numbers.
  if (fixed.dwSignature != 0xFEEF04BD) return "";
  return VersionText(fixed.dwFileVersionMS, fixed.dwFileVersionLS);
}

namespace {

// GetSystemTime gives UTC, as the form Iso8601Utc writes requires; local time would be labelled
// wrongly.
std::string NowUtc() {
  SYSTEMTIME now = {};
  GetSystemTime(&now);
  return Iso8601Utc(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

}  // namespace

// The order of the push_back calls is the order of the report, so moving one moves its line and
// its JSON key.
std::vector<Check> CollectStatus(bool verify) {
  std::vector<Check> checks;
  bool module_usable = false;
  checks.push_back(ModuleFileCheck(system_paths::Module(), &module_usable));

  // Read once and used twice: for the word list's package check here, and by CollectHashesStatus
  // further down, so both packages are judged on the same value.
  const RawValue packages_value = ReadValue(HKEY_LOCAL_MACHINE, kLsaKey, "Notification Packages");
  const PackageList packages = AnalysePackageList(packages_value);
  checks.push_back(PackageListCheck(packages));
  checks.push_back(EventSourceCheck());

  const RawValue lsa_ppl = ReadValue(HKEY_LOCAL_MACHINE, kLsaKey, "RunAsPPL");
  const RawValue policy_ppl = ReadValue(HKEY_LOCAL_MACHINE, kPolicyKey, "RunAsPPL");
  checks.push_back(ProtectionCheck(lsa_ppl, policy_ppl));
  // A Check belongs to kWordList unless told otherwise. back() is the check just added, so this
  // has to stay directly after its push_back.
  checks.back().package = Package::kBoth;  // a protected LSA loads neither package

  const LsaProcess lsa = InspectLsaProcess();
  checks.push_back(LsaLoadedCheck(lsa, packages, DecideProtection(lsa_ppl, policy_ppl)));

  // One start time bounds both the reading of the log and the search in it. Both are handed on to
  // the breached-password checks, so the two packages are judged against the same start and the
  // same records.
  const uint32_t started = LastStartTime();
  const SystemLog log = ReadSystemLogSince(started);
  checks.push_back(LoadEventCheck(FindLoadFailure(log.records, started), log.error));
  checks.push_back(MachineRoleCheck());
  checks.back().package = Package::kBoth;

  bool list_usable = false;
  checks.push_back(WordListCheck(system_paths::WordList(), &list_usable));
  // The self-check needs a usable module and a usable list. The module is tested first, so when
  // neither can be used the message names the module. A self-check entry is added on each path, so
  // the report does not lose it.
  if (!module_usable) {
    checks.push_back(SelfCheckNotRun("the module cannot be used (see above)"));
  } else if (!list_usable) {
    checks.push_back(SelfCheckNotRun("the word list cannot be used (see above)"));
  } else {
    checks.push_back(SelfCheck(system_paths::Module(), system_paths::WordList()));
  }
  checks.push_back(TemporaryListsCheck(system_paths::Directory()));
  // Appends the breached-password checks to the same list and returns whether that module is
  // loaded, which the last step needs.
  const bool hashes_loaded = CollectHashesStatus(
      packages_value, DecideProtection(lsa_ppl, policy_ppl), log, started, verify, &checks);
  // Both softenings come after the last check is added, since an error appended later would stay
  // an error. For example, when lsass.exe has the module loaded but the package list no longer
  // names it, that error becomes a warning, and the exit status can be 1 instead of 2.
  if (lsa.state == LsaModule::kLoaded) AllowForLoadedModule(&checks);
  if (hashes_loaded) AllowForLoadedHashesModule(&checks);
  return checks;
}

int RunStatus(const Arguments &arguments) {
  bool json = false, verify = false;
  for (const std::wstring &argument : arguments) {
    // Arguments are taken in order and the first that settles the matter wins: "--json --help"
    // prints the help and returns 0, while an unknown option before --help is refused.
    if (AsksForHelp(argument)) {
      WriteAnsi(stdout, kHelp);
      return 0;
    }
    // With !json a second --json matches neither option and falls through to the usage error;
    // --verify works the same way.
    if (IsOption(argument, "json") && !json) {
      json = true;
      continue;
    }
    if (IsOption(argument, "verify") && !verify) {
      verify = true;
      continue;
    }
    PrintUtf8(stderr, "lexsieve: status: %s is not an option of status\n%s",
              Utf8Of(argument).c_str(), kHelp);
    return kUsageError;
  }
  // Whatever it found would be about the wrong files.
  if (RunsUnderWow64()) {
    // Tested after the options, so help can still be had from the 32-bit program. There, Windows
    // redirects the system directory to another one, so the checks are not started at all.
    PrintAnsi(stderr, "lexsieve: status: nothing checked: %s\n", kWow64Refusal);
    return kUsageError;
  }
  // Taken before the checks, because reading a whole store with --verify can take minutes: the
  // time tells when checking began.
  const std::string checked_at = NowUtc();
  const std::vector<Check> checks = CollectStatus(verify);
  if (json) {
    // Filled by position, so the values have to follow the order of StatusRun's fields.
    const StatusRun run = {ComputerName(), MachineName(OwnMachine()), ProgramVersion(),
                           checked_at};
    // The report's texts are in the ANSI code page, so they are converted on their way into JSON,
    // while the plain lines below are written as ANSI text.
    WriteUtf8(stdout, FormatStatusJson(run, checks, Utf8OfAnsi));
  } else {
    for (const std::string &line : FormatStatusLines(checks)) WriteAnsi(stdout, line + "\n");
  }
  fflush(stdout);
  return StatusExitStatus(checks);
}
