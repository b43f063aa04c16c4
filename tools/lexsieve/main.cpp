// lexsieve: the administrator's program for the Lexsieve password filter on this machine, one
// program with verbs. Results go to standard output, one plain line each, and errors to standard
// error; it never shows a window, so that scripts, remote sessions and installers can run it.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "tools/common/command_words.h"
#include "tools/common/module_gate.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/build_hashes_verb.h"
#include "tools/lexsieve/audit_verb.h"
#include "tools/lexsieve/status/status_verb.h"
#include "tools/lexsieve/try_verb.h"
#include "tools/lexsieve/verbs.h"
#include "tools/lexsieve/lint_verb.h"

namespace {

int RunTryVerb(const Arguments &arguments) { return RunTry("lexsieve try", arguments); }

int RunLintVerb(const Arguments &arguments) {
  return RunLint("lexsieve lint", Utf8Arguments(arguments));
}

int RunBuildHashesVerb(const Arguments &arguments) {
  return RunBuildHashes("lexsieve build-hashes", Utf8Arguments(arguments));
}

int RunAuditVerbOf(const Arguments &arguments) { return RunAuditVerb(Utf8Arguments(arguments)); }

int RunHelp(const Arguments &arguments);
int RunVersion(const Arguments &arguments);

struct Verb {
  const char *name;
  const char *usage;    // the verb with its arguments
  const char *summary;  // one line
  // What lexsieve VERB --help adds to the usage and the summary; null for a verb that prints its
  // own help when given --help.
  const char *help;
  int (*run)(const Arguments &);
};

const char kInstallHelp[] =
    "Checks that the system directory holds Lexsieve.dll built for this processor, then lists\n"
    "Lexsieve in Notification Packages under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa\n"
    "(every other entry kept) and registers the event source Verbwarden under the Security\n"
    "log, one line per step with its Win32 code. Run it as an administrator, then restart.\n"
    "Exit status: 0 done (a restart loads the change), 1 refused (nothing registered) or a step\n"
    "failed (a step that succeeded stays; running it again is harmless), " LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kUninstallHelp[] =
    "Takes Lexsieve out of Notification Packages and removes the event source Verbwarden, one\n"
    "line per step with its Win32 code. Run it as an administrator, then restart, and only\n"
    "then delete Lexsieve.dll.\n"
    "Exit status: 0 done (also when nothing was registered), 1 a step failed,\n" LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kInstallHashesHelp[] =
    "Checks that the system directory holds LexsieveHashes.dll built for this processor and a\n"
    "usable store allhashes, then lists LexsieveHashes in Notification Packages and registers\n"
    "its event source, as install does for Lexsieve. Run it as an administrator, then restart.\n"
    "Exit status: 0 done, 1 refused (nothing registered) or a step failed,\n" LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kUninstallHashesHelp[] =
    "Takes LexsieveHashes out of Notification Packages and removes its event source, as\n"
    "uninstall does for Lexsieve; Lexsieve stays listed.\n"
    "Exit status: 0 done (also when nothing was registered), 1 a step failed,\n" LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kUpdateListHelp[] =
    "Checks FILE as lint does, then copies it beside the word list allwords in the system\n"
    "directory and renames the copy over it in one step, so that no password change sees a\n"
    "partial list; a FILE that holds the list's bytes already changes nothing. Prints the\n"
    "list's SHA-256. It refuses a list in which the module would never refuse some line as\n"
    "its author reads it (a byte-order mark, lines in UTF-8, a NUL byte in a line, lines\n"
    "longer than 256 bytes), naming the lint --fix command that mends it; CR LF line ends\n"
    "and duplicates, which refuse more but never less, are said in one line each.\n"
    "  --fix     put in place the copy that lint --fix writes of FILE (its SHA-256 printed)\n"
    "  --as-is   put FILE in place as it is, saying what the module makes of such lines\n"
    "  --strict  refuse a list with any lint warning\n"
    "Exit status: 0 replaced or unchanged, 1 refused (nothing changed), 2 failed (the old list\n"
    "is intact), " LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kUpdateHashesHelp[] =
    "Checks the breached-password store STORE whole as it copies it beside allhashes in the\n"
    "system directory, then renames the copy over allhashes in one step. Prints the digest of\n"
    "its entries. The copy placed enforces: LexsieveHashes.dll refuses the passwords whose\n"
    "hashes it holds. With --audit it is audit-only: the module accepts them and logs each it\n"
    "would have refused (the store's header says so; its entries and their digest are STORE's).\n"
    "A STORE that is allhashes itself, or whose copy would hold what allhashes holds, changes\n"
    "nothing: \"unchanged\", with the digest.\n"
    "Exit status: 0 replaced or unchanged, 1 refused (nothing changed), 2 failed (the old store\n"
    "is intact), " LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kVersionHelp[] =
    "Prints the version of this program, and that of each Lexsieve module in the system\n"
    "directory as its version block gives it, which install and install-hashes would register.\n"
    "Exit status: 0, " LEXSIEVE_USAGE_STATUS_LINE ".\n";
const char kHelpHelp[] = "";  // help prints the whole list

const Verb kVerbs[] = {
    {"status", "status [--json] [--verify]",
     "whether this machine's LSA screens passwords with Lexsieve", nullptr, &RunStatus},
    {"install", "install",
     "registers the system directory's Lexsieve.dll with the LSA", kInstallHelp, &RunInstall},
    {"uninstall", "uninstall", "takes the registrations out again", kUninstallHelp,
     &RunUninstall},
    {"install-hashes", "install-hashes",
     "registers LexsieveHashes.dll, once a usable store is in place", kInstallHashesHelp,
     &RunInstallHashes},
    {"uninstall-hashes", "uninstall-hashes", "takes LexsieveHashes's registrations out again",
     kUninstallHashesHelp, &RunUninstallHashes},
    {"update-list", "update-list [--fix] [--strict | --as-is] FILE",
     "puts FILE in place as the word list, never a partial one", kUpdateListHelp,
     &RunUpdateList},
    {"try", "try [MODULE] < PASSWORDS",
     "screens passwords from standard input through each module", nullptr, &RunTryVerb},
    {"lint", "lint [--fix OUT] LIST", "tells what the filter will make of a word list", nullptr,
     &RunLintVerb},
    {"build-hashes", kBuildHashesUsage, kBuildHashesSummary, kBuildHashesHelp,
     &RunBuildHashesVerb},
    {"update-hashes", "update-hashes [--audit] STORE",
     "checks STORE whole and puts it in place as the breached-password store", kUpdateHashesHelp,
     &RunUpdateHashes},
    {"audit", kAuditUsage, kAuditSummary, kAuditHelp, &RunAuditVerbOf},
    {"version", "version",
     "the version of this program and of the modules it would register", kVersionHelp,
     &RunVersion},
    {"help", "help", "shows this", kHelpHelp, &RunHelp},
};

const char kExitStatuses[] =
    "Exit status:\n"
    "  status               0 every check ok, 1 passwords are screened but something needs\n"
    "                       attention, or whether the LSA has loaded Lexsieve cannot be told,\n"
    "                       2 passwords are not screened now (lexsieve help status: more)\n"
    "  install, uninstall,  0 done (a restart loads the change), 1 refused or a step failed\n"
    "  install-hashes,\n"
    "  uninstall-hashes\n"
    "  update-list          0 replaced, or unchanged (FILE holds the list's bytes already),\n"
    "                       1 refused (nothing changed: unreadable, empty, UTF-16, 4 GiB or\n"
    "                       more, not mappable by the module, a line the module reads\n"
    "                       otherwise than written unless --as-is, or with --strict any lint\n"
    "                       warning), 2 failed (the old list is intact)\n"
    "  try                  0 all accepted, 1 some refused (each with the list that refused\n"
    "                       it, and the word list's line), 2 a module, the word list or the\n"
    "                       store was unusable, or a line was not screened\n"
    "  lint                 0 clean, 1 warnings, 2 the list cannot be read\n"
    LEXSIEVE_BUILD_HASHES_STATUSES
    "  update-hashes        0 replaced, or unchanged (STORE's copy would hold the store's bytes\n"
    "                       already), 1 refused (nothing changed), 2 failed (the old store is\n"
    "                       intact)\n"
    LEXSIEVE_AUDIT_STATUSES
    "  version, help        0\n"
    "An unknown verb or option, or a missing or extra argument: a message on standard error, and\n"
    "64 from every verb (sysexits' EX_USAGE, which no verdict uses); nothing is done.\n"
    "No verb takes a password on its command line.\n"
    "lexsieve VERB -h (or --help, or /?) shows that verb's help; lexsieve --version is lexsieve\n"
    "version.\n"
    "Paths and texts are written to a console as the console's own UTF-16, so every character\n"
    "shows, and to a file or a pipe as UTF-8, whatever the code pages.\n";

void PrintHelp(FILE *stream) {
  std::string text =
      "usage: lexsieve VERB [ARGUMENTS]\n"
      "Sets up and checks the Lexsieve password filter on this machine; run it as an\n"
      "administrator.\n\n";
  char line[160];
  for (const Verb &verb : kVerbs) {
    // A usage too long for the column goes on a line of its own.
    if (strlen(verb.usage) > 26) snprintf(line, sizeof line, "  %s\n%29s", verb.usage, "");
    else snprintf(line, sizeof line, "  %-26s ", verb.usage);
    text += line + std::string(verb.summary) + "\n";
  }
  WriteAnsi(stream, text + "\n" + kExitStatuses);
}

// VERB -h, --help or /?: that verb's help, on standard output.
int PrintVerbHelp(const Verb &verb) {
  if (verb.help == nullptr) return verb.run({L"--help"});
  if (verb.run == &RunHelp) return RunHelp({});
  PrintAnsi(stdout, "usage: lexsieve %s\n%c%s.\n%s", verb.usage, toupper(verb.summary[0]),
            verb.summary + 1, verb.help);
  return 0;
}

int RunHelp(const Arguments &arguments) {
  // help VERB is VERB --help; status tells its checks and every key of its JSON object there.
  if (arguments.size() == 1) {
    for (const Verb &verb : kVerbs) {
      if (SameWord(arguments[0], verb.name) && verb.run != &RunHelp) return PrintVerbHelp(verb);
    }
  }
  if (!arguments.empty()) {
    PrintUtf8(stderr, "lexsieve: help takes a verb's name or nothing, not %s\n",
              Utf8Of(arguments[0]).c_str());
    return kUsageError;
  }
  PrintHelp(stdout);
  return 0;
}

// A module's line: its version as its version block gives it, as status shows it, or why it
// cannot be registered.
std::string ModuleLine(ModuleKind kind, const ModuleCheck &check) {
  const std::string shown = Utf8Of(system_paths::Module(kind));
  if (check.verdict == ModuleVerdict::kUsable) {
    return std::string(ModuleFileName(kind)) + " " + check.version + " (" +
           MachineName(check.machine) + "): " + shown + "\n";
  }
  return std::string(ModuleFileName(kind)) + ": " + shown + ": " + check.reason + "\n";
}

ModuleCheck CheckSystemModule(ModuleKind kind) {
  return CheckModuleFile(system_paths::Module(kind), OwnMachine(), kind);
}

int RunVersion(const Arguments &arguments) {
  if (!arguments.empty()) {
    PrintUtf8(stderr, "lexsieve: version takes no arguments (got %s)\n",
              Utf8Of(arguments[0]).c_str());
    return kUsageError;
  }
  const std::string own = ProgramVersion();
  std::string text = "lexsieve.exe " + (own.empty() ? std::string("(no version block)") : own) +
                     " (" + MachineName(OwnMachine()) + ")\n" +
                     ModuleLine(ModuleKind::kWordList, CheckSystemModule(ModuleKind::kWordList));
  // The breached-password package is optional: its module is named where it is there.
  const ModuleCheck hashes = CheckSystemModule(ModuleKind::kHashes);
  if (hashes.verdict != ModuleVerdict::kNotFound) text += ModuleLine(ModuleKind::kHashes, hashes);
  WriteUtf8(stdout, text);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) {
    fprintf(stderr, "lexsieve: no verb given\n");
    PrintHelp(stderr);
    return kUsageError;
  }
  const std::wstring asked = argv[1];
  if (AsksForHelp(asked)) return RunHelp({});
  if (IsOption(asked, "version")) return RunVersion(Arguments(argv + 2, argv + argc));
  const Arguments arguments(argv + 2, argv + argc);
  for (const Verb &verb : kVerbs) {
    if (!SameWord(asked, verb.name)) continue;
    for (const std::wstring &argument : arguments) {
      if (AsksForHelp(argument)) return PrintVerbHelp(verb);
    }
    return verb.run(arguments);
  }
  PrintUtf8(stderr, "lexsieve: unknown verb %s; lexsieve help lists the verbs\n",
            Utf8Of(argv[1]).c_str());
  return kUsageError;
}
