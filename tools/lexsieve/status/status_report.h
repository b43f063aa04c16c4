// The health check's findings as data, and the two forms they are printed in: one line a check
// and a verdict for people, one JSON object for scripts. Platform-free.
//
// Exit status: 0 every check ok; 1 passwords are screened, but something needs attention;
// 2 passwords are not screened now.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class Outcome { kOk, kWarning, kError };

// Which package's screening a check's finding bears on: the word list's (Lexsieve.dll), the
// breached-password store's (LexsieveHashes.dll), or both (LSA protection keeps out either).
enum class Package { kWordList, kHashes, kBoth };

// A figure or a name beside a check's message, for scripts ("sha256", "lines", "packages").
struct Fact {
  enum class Kind { kText, kNumber, kTexts, kCounts };
  std::string key;
  Kind kind;
  std::string text;                                      // kText
  uint64_t value;                                        // kNumber
  std::vector<std::string> texts;                        // kTexts: a JSON array
  std::vector<std::pair<std::string, uint64_t>> counts;  // kCounts: an object of numbers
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
  // Set when the check could not tell something that decides whether passwords are screened,
  // all else being in place: what, and how an administrator tells it instead.
  std::string untold;
  Package package = Package::kWordList;
};

Check MakeCheck(const char *key, const char *title, Outcome outcome, const std::string &message);
void AddText(Check *check, const char *key, const std::string &text);
void AddNumber(Check *check, const char *key, uint64_t value);
void AddTexts(Check *check, const char *key, const std::vector<std::string> &texts);
void AddCounts(Check *check, const char *key,
               const std::vector<std::pair<std::string, uint64_t>> &counts);

// With the module loaded by the running LSA, the errors of what it reads at its next start
// become warnings that say so.
void AllowForLoadedModule(std::vector<Check> *checks);
// The same for the breached-password module: its own checks' errors, and where the word list's
// module is not loaded, those of both packages.
void AllowForLoadedHashesModule(std::vector<Check> *checks);

// Whether passwords are screened: not when any check found an error; cannot be told when one
// could not tell; else screened.
enum class Screened { kYes, kNo, kCannotTell };
Screened ScreenedOf(const std::vector<Check> &checks);

int StatusExitStatus(const std::vector<Check> &checks);
std::string VerdictText(const std::vector<Check> &checks);
const char *OutcomeName(Outcome outcome);

// "ok: module: ...", one a check, then "verdict: ...".
std::vector<std::string> FormatStatusLines(const std::vector<Check> &checks);

// Converts the texts of the report to UTF-8 on their way into JSON.
using ToUtf8 = std::function<std::string(const std::string &)>;

// Who checked, with which program, and when.
struct StatusRun {
  std::string computer;
  std::string program;          // "x86" or "x64"
  std::string program_version;  // "1.0.0.1"; "" when the program has no version block
  std::string checked_at;       // UTC, ISO 8601: "2026-12-24T23:07:16Z"
};

// The time in the form of StatusRun::checked_at.
std::string Iso8601Utc(unsigned year, unsigned month, unsigned day, unsigned hour,
                       unsigned minute, unsigned second);

// {"format":2,"computer":...,"program":...,"program_version":...,"checked_at":...,
//  "checks":{KEY:{"outcome":...,"message":...,FACTS},...},"screened":true|false|null,
//  "verdict":...,"exit_status":N}
std::string FormatStatusJson(const StatusRun &run, const std::vector<Check> &checks,
                             const ToUtf8 &to_utf8);
