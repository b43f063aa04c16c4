#include "tools/lexsieve/verb_table.h"

#include "tools/lexsieve/audit_verb.h"
#include "tools/lexsieve/build_hashes_verb.h"
#include "tools/lexsieve/verbs.h"
#ifdef _WIN32
#include "tools/lexsieve/status/status_verb.h"
#define ON_WINDOWS(x) x
#else
#define ON_WINDOWS(x) nullptr
#endif

// In the order help lists them: the machine's state, its setup, its lists, the tools.
const Verb kVerbs[] = {
    {"status", "status [--json] [--verify]",
     "whether this machine's LSA screens passwords with Lexsieve",
     "  status               0 every check ok, 1 passwords are screened but something needs\n"
     "                       attention, or whether the LSA has loaded Lexsieve cannot be told,\n"
     "                       2 passwords are not screened now (lexsieve help status: more)\n",
     nullptr, ON_WINDOWS(&RunStatus), false},
    {"install", "install", "registers the system directory's Lexsieve.dll with the LSA",
     "  install, uninstall,  0 done (a restart loads the change), 1 refused or a step failed\n"
     "  install-hashes,\n"
     "  uninstall-hashes\n",
     ON_WINDOWS(kInstallHelp), ON_WINDOWS(&RunInstall), false},
    {"uninstall", "uninstall", "takes the registrations out again", nullptr,
     ON_WINDOWS(kUninstallHelp), ON_WINDOWS(&RunUninstall), false},
    {"install-hashes", "install-hashes",
     "registers LexsieveHashes.dll, once a usable store is in place", nullptr,
     ON_WINDOWS(kInstallHashesHelp), ON_WINDOWS(&RunInstallHashes), false},
    {"uninstall-hashes", "uninstall-hashes", "takes LexsieveHashes's registrations out again",
     nullptr, ON_WINDOWS(kUninstallHashesHelp), ON_WINDOWS(&RunUninstallHashes), false},
    {"update-list", "update-list [--fix] [--strict | --as-is] FILE",
     "puts FILE in place as the word list, never a partial one",
     "  update-list          0 replaced, or unchanged (FILE holds the list's bytes already),\n"
     "                       1 refused (nothing changed: unreadable, empty, UTF-16, 4 GiB or\n"
     "                       more, not mappable by the module, a line the module reads\n"
     "                       otherwise than written unless --as-is, or with --strict any lint\n"
     "                       warning), 2 failed (the old list is intact)\n",
     ON_WINDOWS(kUpdateListHelp), ON_WINDOWS(&RunUpdateList), false},
    {"try", "try [MODULE] < PASSWORDS",
     "screens passwords from standard input through each module",
     "  try                  0 all accepted, 1 some refused (each with the list that refused\n"
     "                       it, and the word list's line), 2 a module, the word list or the\n"
     "                       store was unusable, or a line was not screened\n",
     nullptr, ON_WINDOWS(&RunTryVerb), false},
    {"lint", "lint [--fix OUT] LIST", "tells what the filter will make of a word list",
     "  lint                 0 clean, 1 warnings, 2 the list cannot be read\n", nullptr,
     &RunLintVerb, true},
    {"build-hashes", kBuildHashesUsage, kBuildHashesSummary,
     "  build-hashes         0 built (malformed lines skipped and counted), 1 not built (an\n"
     "                       input unreadable or OUT not written: OUT as it was)\n",
     kBuildHashesHelp, &RunBuildHashesVerb, true},
    {"update-hashes", "update-hashes [--audit] STORE",
     "checks STORE whole and puts it in place as the breached-password store",
     "  update-hashes        0 replaced, or unchanged (STORE's copy would hold the store's bytes\n"
     "                       already), 1 refused (nothing changed), 2 failed (the old store is\n"
     "                       intact)\n",
     ON_WINDOWS(kUpdateHashesHelp), ON_WINDOWS(&RunUpdateHashes), false},
    {"audit", kAuditUsage, kAuditSummary,
     "  audit                0 no finding, 1 findings (accounts named in the report), 2 could\n"
     "                       not audit (an export unreadable, the store or a word list unusable)\n",
     kAuditHelp, &RunAuditVerb, true},
    {"version", "version", kVersionSummary, "  version, help        0\n", kVersionHelp, &RunVersion,
     true},
    {"help", "help", "shows this", nullptr, "", &RunHelp, true},
};

const size_t kVerbCount = sizeof kVerbs / sizeof kVerbs[0];
