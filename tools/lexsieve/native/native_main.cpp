// lexsieve on Linux: the verbs of lexsieve.exe that need no Windows, so that the breached-password
// store can be built wherever the corpus is, and word lists checked there. The verbs behave as
// they do in lexsieve.exe, from the same code, and take the same help flags.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/common/command_words.h"
#include "tools/common/usage_status.h"
#include "tools/lexsieve/build_hashes_verb.h"
#include "tools/lexsieve/audit_verb.h"
#include "tools/lexsieve/lint_verb.h"

namespace {

using Arguments = std::vector<std::string>;

int RunBuildHashesVerb(const Arguments &arguments) {
  return RunBuildHashes("lexsieve build-hashes", arguments);
}

int RunLintVerb(const Arguments &arguments) { return RunLint("lexsieve lint", arguments); }

int RunHelp(const Arguments &arguments);
int RunVersion(const Arguments &arguments);

struct Verb {
  const char *name;
  const char *usage;
  const char *summary;
  // What lexsieve VERB --help adds to the usage and the summary; null for a verb that prints its
  // own help when given --help.
  const char *help;
  int (*run)(const Arguments &);
};

const char kVersionHelp[] =
    "Prints the version of this program, which is that of the Lexsieve modules built with it.\n"
    "Exit status: 0.\n";

const Verb kVerbs[] = {
    {"build-hashes", kBuildHashesUsage, kBuildHashesSummary, kBuildHashesHelp,
     &RunBuildHashesVerb},
    {"lint", "lint [--fix OUT] LIST", "tells what the filter will make of a word list", nullptr,
     &RunLintVerb},
    {"audit", kAuditUsage, kAuditSummary, kAuditHelp, &RunAuditVerb},
    {"version", "version", "the version of this program", kVersionHelp, &RunVersion},
    {"help", "help", "shows this", "", &RunHelp},
};

void PrintHelp(FILE *stream) {
  fputs("usage: lexsieve VERB [ARGUMENTS]\n"
        "The verbs of the Lexsieve administrator's program that need no Windows; lexsieve.exe\n"
        "on the domain controllers has these and the rest.\n\n",
        stream);
  for (const Verb &verb : kVerbs) {
    fprintf(stream, "  %s\n      %s\n", verb.usage, verb.summary);
  }
  fprintf(stream,
          "\nExit status:\n" LEXSIEVE_BUILD_HASHES_STATUSES
          "  lint                 0 clean, 1 warnings, 2 the list cannot be read\n"
          LEXSIEVE_AUDIT_STATUSES
          "  version, help        0\n"
          "An unknown verb or option, or a missing or extra argument: a message on standard "
          "error,\nand 64 from every verb (sysexits' EX_USAGE, which no verdict uses); nothing "
          "is done.\n"
          "lexsieve VERB -h (or --help, or /?) shows that verb's help; lexsieve --version is "
          "lexsieve\nversion.\n");
}

int PrintVerbHelp(const Verb &verb);

int RunHelp(const Arguments &arguments) {
  // help VERB is VERB --help.
  if (arguments.size() == 1) {
    for (const Verb &verb : kVerbs) {
      if (arguments[0] == verb.name && verb.run != &RunHelp) return PrintVerbHelp(verb);
    }
  }
  if (!arguments.empty()) {
    fprintf(stderr, "lexsieve: help takes a verb's name or nothing, not %s\n", arguments[0].c_str());
    return kUsageError;
  }
  PrintHelp(stdout);
  return 0;
}

int RunVersion(const Arguments &arguments) {
  if (!arguments.empty()) {
    fprintf(stderr, "lexsieve: version takes no arguments (got %s)\n", arguments[0].c_str());
    return kUsageError;
  }
  printf("lexsieve %s (native)\n", LEXSIEVE_VERSION);
  return 0;
}

// VERB -h, --help or /?: that verb's help, on standard output.
int PrintVerbHelp(const Verb &verb) {
  if (verb.help == nullptr) return verb.run({"--help"});
  if (verb.run == &RunHelp) return RunHelp({});
  printf("usage: lexsieve %s\n%c%s.\n%s", verb.usage, toupper(verb.summary[0]), verb.summary + 1,
         verb.help);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "lexsieve: no verb given\n");
    PrintHelp(stderr);
    return kUsageError;
  }
  const std::string asked = argv[1];
  if (AsksForHelp(asked)) return RunHelp({});
  if (IsOption(asked, "version")) return RunVersion(Arguments(argv + 2, argv + argc));
  const Arguments arguments(argv + 2, argv + argc);
  for (const Verb &verb : kVerbs) {
    if (!SameWord(asked, verb.name)) continue;
    for (const std::string &argument : arguments) {
      if (AsksForHelp(argument)) return PrintVerbHelp(verb);
    }
    return verb.run(arguments);
  }
  fprintf(stderr, "lexsieve: unknown verb %s; lexsieve help lists the verbs\n", argv[1]);
  return kUsageError;
}
