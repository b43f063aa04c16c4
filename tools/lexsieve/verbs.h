// The verbs of lexsieve.exe. Each takes the arguments that follow its name, as the command line
// gave them (UTF-16), and returns the program's exit status.
#pragma once

#include <string>
#include <vector>

using Arguments = std::vector<std::wstring>;

// The status of a command line that cannot be used (an unknown verb or option, a missing or an
// extra argument), from every verb: nothing is done.
const int kUsageError = 2;

// The arguments in the ANSI code page, for the verbs that open files by those names; false, with
// a message, when one holds a character that has no form there.
bool InAnsiCodePage(const Arguments &arguments, std::vector<std::string> *narrow);

int RunStatus(const Arguments &arguments);
int RunInstall(const Arguments &arguments);
int RunUninstall(const Arguments &arguments);
int RunInstallHashes(const Arguments &arguments);
int RunUninstallHashes(const Arguments &arguments);
int RunUpdateList(const Arguments &arguments);
int RunUpdateHashes(const Arguments &arguments);
