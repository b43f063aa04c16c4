// lexsieve on Linux: the verbs of lexsieve.exe that need no Windows, so that the breached-password
// store can be built wherever the corpus is, and word lists checked there. The verbs behave as
// they do in lexsieve.exe, from the same code.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/hashes/build_hashes.h"
#include "tools/lint/lint.h"

namespace {

using Arguments = std::vector<std::string>;
const int kUsageError = 2;

int RunBuildHashesVerb(const Arguments &arguments) {
  return RunBuildHashes("lexsieve build-hashes", arguments);
}

int RunLintVerb(const Arguments &arguments) { return RunLint("lexsieve lint", arguments); }

int RunHelp(const Arguments &arguments);

struct Verb {
  const char *name;
  const char *usage;
  const char *summary;
  int (*run)(const Arguments &);
};

const Verb kVerbs[] = {
    {"build-hashes", kBuildHashesUsage, kBuildHashesSummary, &RunBuildHashesVerb},
    {"lint", "lint [--fix OUT] LIST", "tells what the filter will make of a word list",
     &RunLintVerb},
    {"help", "help", "shows this", &RunHelp},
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
          "  help                 0\n"
          "An unknown verb or option, or a missing or extra argument: a message on standard "
          "error,\nand 2 from every verb; nothing is done.\n");
}

int RunHelp(const Arguments &arguments) {
  if (!arguments.empty()) {
    fprintf(stderr, "lexsieve: help takes no arguments\n");
    return kUsageError;
  }
  PrintHelp(stdout);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "lexsieve: no verb given\n");
    PrintHelp(stderr);
    return kUsageError;
  }
  if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) return RunHelp({});
  const Arguments arguments(argv + 2, argv + argc);
  for (const Verb &verb : kVerbs) {
    if (strcmp(argv[1], verb.name) == 0) return verb.run(arguments);
  }
  fprintf(stderr, "lexsieve: unknown verb %s; lexsieve help lists the verbs\n", argv[1]);
  return kUsageError;
}
