// The health check's findings as data, and the two forms they are printed in: one line a check
// and a verdict for people, one JSON object for scripts. Platform-free.
//
// Exit status: 0 every check ok; 1 passwords are screened, but something needs attention;
// 2 passwords are not screened now.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

enum class Outcome { kOk, kWarning, kError };

// A figure or a name beside a check's message, for scripts ("sha256", "lines").
struct Fact {
  std::string key;
  std::string text;  // for a text
  bool number;
  uint64_t value;    // for a number
};

struct Check {
  std::string key;      // its key in the JSON object: stable
  std::string title;    // as printed before its message
  Outcome outcome;
  std::string message;  // what was found and, unless ok, what to do
  std::vector<Fact> facts;
  // What only the LSA's next start reads (the module file, the package list, LSA protection):
  // while the running LSA has the module loaded, an error here stops nothing now.
  bool at_next_start;
};

Check MakeCheck(const char *key, const char *title, Outcome outcome, const std::string &message);
void AddText(Check *check, const char *key, const std::string &text);
void AddNumber(Check *check, const char *key, uint64_t value);

// With the module loaded by the running LSA, the errors of what it reads at its next start
// become warnings that say so.
void AllowForLoadedModule(std::vector<Check> *checks);

int StatusExitStatus(const std::vector<Check> &checks);
std::string VerdictText(const std::vector<Check> &checks);
const char *OutcomeName(Outcome outcome);

// "ok: module: ...", one a check, then "verdict: ...".
std::vector<std::string> FormatStatusLines(const std::vector<Check> &checks);

// Converts the texts of the report to UTF-8 on their way into JSON.
using ToUtf8 = std::function<std::string(const std::string &)>;

// {"format":1,"computer":...,"program":...,"checks":{KEY:{"outcome":...,"message":...,FACTS},...},
//  "verdict":...,"exit_status":N}
std::string FormatStatusJson(const std::string &computer, const std::string &program,
                             const std::vector<Check> &checks, const ToUtf8 &to_utf8);
