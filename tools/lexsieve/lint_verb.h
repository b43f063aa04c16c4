// lexsieve lint [--fix OUT] LIST: what the filter will make of a word list, in lexsieve.exe and
// in the native lexsieve.
//
//   RunLint("lexsieve lint", {"--fix", "allwords.fixed", "allwords"})
//       runs it as lexsieve lint runs it: its report on standard output, usage errors on
//       standard error; returns its exit status.
#pragma once

#include <string>
#include <vector>

#include "tools/common/usage_status.h"

// Exit statuses.
const int kLintClean = 0;
const int kLintWarnings = 1;
const int kLintFailed = 2;  // list not readable or changed, copy not written
const int kLintUsageError = kUsageError;  // a command line it cannot take: nothing read

// The verb: program names it in its usage and its messages ("lexsieve lint"), arguments are
// those after the verb's name ("--fix", "OUT", "LIST"), as UTF-8.
int RunLint(const std::string &program, const std::vector<std::string> &arguments);
