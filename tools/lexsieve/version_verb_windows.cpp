// lexsieve version in lexsieve.exe: the program's version, and that of each Lexsieve module in
// the system directory as its version block gives it.
#include <stdio.h>

#include <string>

#include "tools/common/module_gate.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/status_verb.h"
#include "tools/lexsieve/verbs.h"

const char kVersionSummary[] = "the version of this program and of the modules it would register";
const char kVersionHelp[] =
    "Prints the version of this program, and that of each Lexsieve module in the system\n"
    "directory as its version block gives it, which install and install-hashes would register.\n"
    "Exit status: 0, " LEXSIEVE_USAGE_STATUS_LINE ".\n";

namespace {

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

}  // namespace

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
