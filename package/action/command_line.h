// What the packages' custom action runs, as data: the installer hands each deferred action one
// string, "PROGRAM|DATABASE|SECONDS|VERB" or "PROGRAM|DATABASE|SECONDS|VERB|ARGUMENT", and the
// action turns it into a command line on which the argument arrives as exactly one argument,
// whatever it holds. DATABASE is the package the installer runs, which carries a copy of the
// program; SECONDS, the package's STEPTIMEOUT, how long the action waits for the program. Free of
// platform calls.
#pragma once

#include <string>

struct ActionData {
  std::wstring program;
  std::wstring database;  // may be empty: no copy to fall back on
  std::wstring bound;     // SECONDS as given: see StepBound
  std::wstring verb;
  bool has_argument = false;
  std::wstring argument;  // everything after the fourth '|', bars included
};

// False when the string has fewer than three '|', or an empty program or verb.
bool ParseActionData(const std::wstring &data, ActionData *parsed);

// The argument in quotation marks, as CommandLineToArgvW and the C run-time take it apart again:
// each quotation mark escaped, and the backslashes before one, or before the closing mark,
// doubled.
std::wstring QuotedArgument(const std::wstring &argument);

// "PROGRAM" VERB ["ARGUMENT"]: the verb is one of the package's own and needs no quotation.
std::wstring CommandLine(const ActionData &data);

// How long the action waits for the program by default: a registration takes a moment, but
// update-hashes copies and checks a store of many gigabytes, from a file share perhaps.
const unsigned long kDefaultStepSeconds = 30 * 60;
const unsigned long kLongestStepSeconds = 7 * 24 * 60 * 60;

// The bound's seconds: kDefaultStepSeconds for an empty text, else its decimal digits from 1 to
// kLongestStepSeconds; 0 for anything else.
unsigned long StepBound(const std::wstring &text);

// "30 minutes", "1 minute 5 seconds", "3 seconds".
std::string DurationText(unsigned long seconds);
