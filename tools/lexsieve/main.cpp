// lexsieve: the administrator's program for the Lexsieve password filter on this machine, one
// program with verbs. Results go to standard output, one plain line each, and errors to standard
// error; it never shows a window, so that scripts, remote sessions and installers can run it.
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "tools/hashes/build_hashes.h"
#include "tools/lexsieve/try_verb.h"
#include "tools/lexsieve/verbs.h"
#include "tools/lint/lint.h"

namespace {

int RunTryVerb(const Arguments &arguments) { return RunTry("lexsieve try", arguments); }

int RunLintVerb(const Arguments &arguments) {
  std::vector<std::string> narrow;
  if (!InAnsiCodePage(arguments, &narrow)) return kLintFailed;
  return RunLint("lexsieve lint", narrow);
}

int RunBuildHashesVerb(const Arguments &arguments) {
  std::vector<std::string> narrow;
  if (!InAnsiCodePage(arguments, &narrow)) return kUsageError;
  return RunBuildHashes("lexsieve build-hashes", narrow);
}

int RunHelp(const Arguments &arguments);

struct Verb {
  const wchar_t *name;
  const char *usage;    // the verb with its arguments
  const char *summary;  // one line
  int (*run)(const Arguments &);
};

const Verb kVerbs[] = {
    {L"status", "status [--json] [--verify]",
     "whether this machine's LSA screens passwords with Lexsieve", &RunStatus},
    {L"install", "install",
     "registers the system directory's Lexsieve.dll with the LSA", &RunInstall},
    {L"uninstall", "uninstall", "takes the registrations out again", &RunUninstall},
    {L"install-hashes", "install-hashes",
     "registers LexsieveHashes.dll, once a usable store is in place",
     &RunInstallHashes},
    {L"uninstall-hashes", "uninstall-hashes", "takes LexsieveHashes's registrations out again",
     &RunUninstallHashes},
    {L"update-list", "update-list [--strict] FILE",
     "puts FILE in place as the word list, never a partial one",
     &RunUpdateList},
    {L"try", "try [MODULE] < PASSWORDS",
     "screens passwords from standard input through each module",
     &RunTryVerb},
    {L"lint", "lint [--fix OUT] LIST", "tells what the filter will make of a word list",
     &RunLintVerb},
    {L"build-hashes", kBuildHashesUsage, kBuildHashesSummary, &RunBuildHashesVerb},
    {L"update-hashes", "update-hashes STORE",
     "checks STORE whole and puts it in place as the breached-password store", &RunUpdateHashes},
    {L"help", "help", "shows this", &RunHelp},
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
    "                       more, not mappable by the module, or with --strict any lint\n"
    "                       warning), 2 failed (the old list is intact)\n"
    "  try                  0 all accepted, 1 some refused (each with the list that refused\n"
    "                       it, and the word list's line), 2 a module, the word list or the\n"
    "                       store was unusable, or a line was not screened\n"
    "  lint                 0 clean, 1 warnings, 2 the list cannot be read\n"
    LEXSIEVE_BUILD_HASHES_STATUSES
    "  update-hashes        0 replaced, 1 refused (nothing changed), 2 failed (the old store\n"
    "                       is intact)\n"
    "  help                 0\n"
    "An unknown verb or option, or a missing or extra argument: a message on standard error, and\n"
    "2 from every verb; nothing is done.\n"
    "No verb takes a password on its command line.\n";

void PrintHelp(FILE *stream) {
  fputs("usage: lexsieve VERB [ARGUMENTS]\n"
        "Sets up and checks the Lexsieve password filter on this machine; run it as an\n"
        "administrator.\n\n",
        stream);
  for (const Verb &verb : kVerbs) {
    // A usage too long for the column goes on a line of its own.
    if (strlen(verb.usage) > 26) fprintf(stream, "  %s\n%29s", verb.usage, "");
    else fprintf(stream, "  %-26s ", verb.usage);
    fprintf(stream, "%s\n", verb.summary);
  }
  fprintf(stream, "\n%s", kExitStatuses);
}

int RunHelp(const Arguments &arguments) {
  // status tells its checks and every key of its JSON object in its own help.
  if (arguments.size() == 1 && arguments[0] == L"status") return RunStatus({L"--help"});
  if (!arguments.empty()) {
    fprintf(stderr, "lexsieve: help takes no arguments\n");
    return kUsageError;
  }
  PrintHelp(stdout);
  return 0;
}

bool AsksForHelp(const wchar_t *argument) {
  return wcscmp(argument, L"--help") == 0 || wcscmp(argument, L"-h") == 0 ||
         wcscmp(argument, L"/?") == 0;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) {
    fprintf(stderr, "lexsieve: no verb given\n");
    PrintHelp(stderr);
    return kUsageError;
  }
  if (AsksForHelp(argv[1])) return RunHelp({});
  const Arguments arguments(argv + 2, argv + argc);
  for (const Verb &verb : kVerbs) {
    if (wcscmp(argv[1], verb.name) == 0) return verb.run(arguments);
  }
  fprintf(stderr, "lexsieve: unknown verb %ls; lexsieve help lists the verbs\n", argv[1]);
  return kUsageError;
}
