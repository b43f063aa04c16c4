// What the packages' custom action runs, as data: the installer hands each deferred action one
// string, "PROGRAM|DATABASE|VERB" or "PROGRAM|DATABASE|VERB|ARGUMENT", and the action turns it
// into a command line on which the argument arrives as exactly one argument, whatever it holds.
// DATABASE is the package the installer runs, which carries a copy of the program. Free of
// platform calls.
#pragma once

#include <string>

struct ActionData {
  std::wstring program;
  std::wstring database;  // may be empty: no copy to fall back on
  std::wstring verb;
  bool has_argument = false;
  std::wstring argument;  // everything after the third '|', bars included
};

// False when the string has fewer than two '|', or an empty program or verb.
bool ParseActionData(const std::wstring &data, ActionData *parsed);

// The argument in quotation marks, as CommandLineToArgvW and the C run-time take it apart again:
// each quotation mark escaped, and the backslashes before one, or before the closing mark,
// doubled.
std::wstring QuotedArgument(const std::wstring &argument);

// "PROGRAM" VERB ["ARGUMENT"]: the verb is one of the package's own and needs no quotation.
std::wstring CommandLine(const ActionData &data);
