// The verbs of lexsieve.exe. Each takes the arguments that follow its name, as the command line
// gave them (UTF-16), and returns the program's exit status.
#pragma once

#include <string>
#include <vector>

#include "tools/common/verb.h"
#include "tools/common/win32_text.h"

// The arguments as UTF-8, for the verbs that open files by those names (win32_text.h).
inline std::vector<std::string> Utf8Arguments(const Arguments &arguments) {
  std::vector<std::string> narrow;
  for (const std::wstring &argument : arguments) narrow.push_back(Utf8Path(argument));
  return narrow;
}

int RunInstall(const Arguments &arguments);
int RunUninstall(const Arguments &arguments);
int RunInstallHashes(const Arguments &arguments);
int RunUninstallHashes(const Arguments &arguments);
int RunUpdateList(const Arguments &arguments);
int RunUpdateHashes(const Arguments &arguments);
