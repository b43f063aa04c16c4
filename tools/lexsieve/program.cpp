#include "tools/lexsieve/program.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "tools/common/command_words.h"
#include "tools/common/text_out.h"
#include "tools/lexsieve/verb_table.h"
#include "tools/lexsieve/verbs.h"

namespace {

#ifdef _WIN32
const char kAbout[] =
    "Sets up and checks the Lexsieve password filter on this machine; run it as an\n"
    "administrator.\n";
const char kOutputRule[] =
    "Paths and texts are written to a console as the console's own UTF-16, so every character\n"
    "shows, and to a file or a pipe as UTF-8, whatever the code pages.\n";
#else
const char kAbout[] =
    "The verbs of the Lexsieve administrator's program that need no Windows; lexsieve.exe\n"
    "on the domain controllers has these and the rest.\n";
const char kOutputRule[] = "";
#endif

const char kEveryVerb[] =
    "An unknown verb or option, or a missing or extra argument: a message on standard error, and\n"
    "64 from every verb (sysexits' EX_USAGE, which no verdict uses); nothing is done.\n"
    "No verb takes a password on its command line.\n"
    "lexsieve VERB -h (or --help, or /?) shows that verb's help; lexsieve --version is lexsieve\n"
    "version.\n";

// The row of this build's verb named so, in any letter case; null for none.
const Verb *FindVerb(const Argument &name) {
  for (size_t i = 0; i < kVerbCount; ++i) {
    if (Built(kVerbs[i]) && SameWord(name, kVerbs[i].name)) return &kVerbs[i];
  }
  return nullptr;
}

void PrintHelp(FILE *stream) {
  std::string text = std::string("usage: lexsieve VERB [ARGUMENTS]\n") + kAbout + "\n";
  std::string statuses = "Exit status:\n";
  char line[160];
  for (size_t i = 0; i < kVerbCount; ++i) {
    const Verb &verb = kVerbs[i];
    if (!Built(verb)) continue;
    // A usage too long for the column goes on a line of its own.
    if (strlen(verb.usage) > 26) snprintf(line, sizeof line, "  %s\n%29s", verb.usage, "");
    else snprintf(line, sizeof line, "  %-26s ", verb.usage);
    text += line + std::string(verb.summary) + "\n";
    if (verb.statuses != nullptr) statuses += verb.statuses;
  }
  WriteUtf8(stream, text + "\n" + statuses + kEveryVerb + kOutputRule);
}

// VERB -h, --help or /?: that verb's help, on standard output.
int PrintVerbHelp(const Verb &verb) {
  const std::string flag = "--help";
  if (verb.help == nullptr) return verb.run({Argument(flag.begin(), flag.end())});
  if (verb.run == &RunHelp) return RunHelp({});
  PrintUtf8(stdout, "usage: lexsieve %s\n%c%s.\n%s", verb.usage, toupper(verb.summary[0]),
            verb.summary + 1, verb.help);
  return 0;
}

}  // namespace

int RunHelp(const Arguments &arguments) {
  // help VERB is VERB --help; status tells its checks and every key of its JSON object there.
  if (arguments.size() == 1) {
    const Verb *verb = FindVerb(arguments[0]);
    if (verb != nullptr && verb->run != &RunHelp) return PrintVerbHelp(*verb);
  }
  if (!arguments.empty()) {
    PrintUtf8(stderr, "lexsieve: help takes a verb's name or nothing, not %s\n",
              Utf8Argument(arguments[0]).c_str());
    return kUsageError;
  }
  PrintHelp(stdout);
  return 0;
}

int RunProgram(const Arguments &command_line) {
  if (command_line.empty()) {
    fprintf(stderr, "lexsieve: no verb given\n");
    PrintHelp(stderr);
    return kUsageError;
  }
  const Argument &asked = command_line[0];
  const Arguments arguments(command_line.begin() + 1, command_line.end());
  if (AsksForHelp(asked)) return RunHelp({});
  if (IsOption(asked, "version")) return RunVersion(arguments);
  const Verb *verb = FindVerb(asked);
  if (verb == nullptr) {
    PrintUtf8(stderr, "lexsieve: unknown verb %s; lexsieve help lists the verbs\n",
              Utf8Argument(asked).c_str());
    return kUsageError;
  }
  for (const Argument &argument : arguments) {
    if (AsksForHelp(argument)) return PrintVerbHelp(*verb);
  }
  return verb->run(arguments);
}
