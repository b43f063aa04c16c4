#include "tools/lexsieve/status/status_report.h"

#include <stdio.h>

#include "tools/common/counts.h"
#include "tools/common/json_writer.h"

namespace {

const char kStillLoaded[] =
    " (the running LSA has the module loaded: passwords are screened until the next restart)";
const char kHashesStillLoaded[] =
    " (the running LSA has LexsieveHashes.dll loaded: passwords are screened against the "
    "breached-password store until the next restart)";
const char kBothPackages[] = " (word list and breached-password store)";

size_t CountOf(const std::vector<Check> &checks, Outcome outcome) {
  size_t count = 0;
  // The comparison adds 1 when it holds and 0 when it does not.
  for (const Check &check : checks) count += check.outcome == outcome;
  return count;
}

std::string NeedAttention(size_t warnings) {
  return Counted(warnings, "warning", "warnings") + " need" + (warnings == 1 ? "s" : "") +
         " attention";
}

// The presence of a kHashes check stands for the breached-password package being reported on. A
// kBoth check does not count, since it is there without that package too.
bool HasHashes(const std::vector<Check> &checks) {
  for (const Check &check : checks) {
    if (check.package == Package::kHashes) return true;
  }
  return false;
}

// Whether the breached-password store in place is audit-only, as its check found it.
bool AuditOnly(const std::vector<Check> &checks) {
  for (const Check &check : checks) {
    if (check.key != "hash_store") continue;
    for (const Fact &fact : check.facts) {
      if (fact.key == "mode") return fact.text == "audit";
    }
  }
  return false;
}

// Whether an error keeps the package from screening now.
bool Fails(const std::vector<Check> &checks, Package package) {
  for (const Check &check : checks) {
    if (check.outcome == Outcome::kError &&
        (check.package == package || check.package == Package::kBoth)) {
      return true;
    }
  }
  return false;
}

// Appends to the message, so the original finding stays readable in front of the reason why it
// does no harm yet.
void Soften(Check *check, const char *why) {
  check->outcome = Outcome::kWarning;
  check->message += why;
}

// Both conditions matter: an untold text on an ok or error check has no effect on the verdict.
bool LeftUntold(const Check &check) {
  return check.outcome == Outcome::kWarning && !check.untold.empty();
}

// Only the member that belongs to fact.kind is written. Texts pass through to_utf8, while the
// keys, including those inside kCounts, go out as they are.
void WriteFact(JsonWriter *json, const Fact &fact, const ToUtf8 &to_utf8) {
  json->Key(fact.key);
  switch (fact.kind) {
    case Fact::Kind::kText: json->String(to_utf8(fact.text)); break;
    case Fact::Kind::kNumber: json->Number(fact.value); break;
    case Fact::Kind::kTexts:
      json->BeginArray();
      for (const std::string &text : fact.texts) json->String(to_utf8(text));
      json->EndArray();
      break;
    case Fact::Kind::kCounts:
      json->BeginObject();
      for (const auto &count : fact.counts) {
        json->Key(count.first);
        json->Number(count.second);
      }
      json->EndObject();
      break;
  }
}

}  // namespace

Check MakeCheck(const char *key, const char *title, Outcome outcome, const std::string &message) {
  // The package is not given here and so falls back to kWordList. A check about the other package,
  // or about both, must set it afterwards.
  return Check{key, title, outcome, message, {}, false, ""};
}

void AddText(Check *check, const char *key, const std::string &text) {
  check->facts.push_back({key, Fact::Kind::kText, text, 0, {}, {}});
}

void AddNumber(Check *check, const char *key, uint64_t value) {
  check->facts.push_back({key, Fact::Kind::kNumber, "", value, {}, {}});
}

void AddTexts(Check *check, const char *key, const std::vector<std::string> &texts) {
  check->facts.push_back({key, Fact::Kind::kTexts, "", 0, texts, {}});
}

void AddCounts(Check *check, const char *key,
               const std::vector<std::pair<std::string, uint64_t>> &counts) {
  check->facts.push_back({key, Fact::Kind::kCounts, "", 0, {}, counts});
}

void AllowForLoadedModule(std::vector<Check> *checks) {
  // Covers kWordList and kBoth. Errors without at_next_start stay errors, because a loaded module
  // does not make up for them.
  for (Check &check : *checks) {
    if (check.at_next_start && check.outcome == Outcome::kError &&
        check.package != Package::kHashes) {
      Soften(&check, kStillLoaded);
    }
  }
}

void AllowForLoadedHashesModule(std::vector<Check> *checks) {
  // When AllowForLoadedModule ran first, the kBoth errors are warnings by now and fail the kError
  // test, so a message never gets both endings.
  for (Check &check : *checks) {
    if (check.at_next_start && check.outcome == Outcome::kError &&
        check.package != Package::kWordList) {
      Soften(&check, kHashesStillLoaded);
    }
  }
}

const char *OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kOk: return "ok";
    case Outcome::kWarning: return "warning";
    case Outcome::kError: return "error";
  }
  // Reached only by a value outside the enumeration, which is then reported as the worst outcome.
  return "error";
}

Screened ScreenedOf(const std::vector<Check> &checks) {
  // Errors come first: one known failure settles the answer, whatever else could not be told.
  if (CountOf(checks, Outcome::kError) > 0) return Screened::kNo;
  for (const Check &check : checks) {
    if (LeftUntold(check)) return Screened::kCannotTell;
  }
  return Screened::kYes;
}

int StatusExitStatus(const std::vector<Check> &checks) {
  if (CountOf(checks, Outcome::kError) > 0) return 2;
  // "Cannot tell" also ends as 1, since a check left untold is a warning. Scripts that must tell
  // the two apart need the "screened" value in the JSON.
  return CountOf(checks, Outcome::kWarning) > 0 ? 1 : 0;
}

std::string VerdictText(const std::vector<Check> &checks) {
  const size_t errors = CountOf(checks, Outcome::kError);
  const size_t warnings = CountOf(checks, Outcome::kWarning);
  const bool hashes = HasHashes(checks);
  if (errors > 0) {
    const std::string counts = Counted(errors, "error", "errors") +
                               (warnings > 0 ? ", " + Counted(warnings, "warning", "warnings") : "");
    const bool word_list_fails = Fails(checks, Package::kWordList);
    if (hashes && !word_list_fails) {
      return "passwords are NOT screened by Lexsieve's breached-password store now, only by its "
             "word list: " + counts;
    }
    if (hashes && !Fails(checks, Package::kHashes)) {
      return "passwords are NOT screened by Lexsieve's word list now, only by its "
             "breached-password store: " + counts;
    }
    return "passwords are NOT screened by Lexsieve now: " + counts;
  }
  std::string untold;
  size_t others = warnings;
  for (const Check &check : checks) {
    if (!LeftUntold(check)) continue;
    untold += (untold.empty() ? "" : "; and ") + check.untold;
    --others;
  }
  if (!untold.empty()) {
    return "cannot tell whether passwords are screened by Lexsieve: " +
           (others == 0 ? std::string("everything else is in place")
                        : "nothing else keeps them from it (" + NeedAttention(others) + ")") +
           ", but " + untold;
  }
  const std::string by =
      hashes && AuditOnly(checks)
          ? std::string("passwords are screened by Lexsieve's word list; its breached-password "
                        "store is audit-only: breached passwords are logged, not refused")
          : std::string("passwords are screened by Lexsieve") + (hashes ? kBothPackages : "");
  if (warnings > 0) return by + ", but " + NeedAttention(warnings);
  return by;
}

std::vector<std::string> FormatStatusLines(const std::vector<Check> &checks) {
  std::vector<std::string> lines;
  // Lines keep the order of the checks, which messages saying "see above" rely on.
  for (const Check &check : checks) {
    lines.push_back(std::string(OutcomeName(check.outcome)) + ": " + check.title + ": " +
                    check.message);
  }
  lines.push_back("verdict: " + VerdictText(checks));
  return lines;
}

std::string Iso8601Utc(unsigned year, unsigned month, unsigned day, unsigned hour,
                       unsigned minute, unsigned second) {
  char text[32];
  // The remainders hold each field to its width, so the text is always 20 characters and fits the
  // buffer: year 2026, month 3, day 7 begins "2026-03-07T".
  snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", year % 10000, month % 100,
           day % 100, hour % 100, minute % 100, second % 100);
  return text;
}

std::string FormatStatusJson(const StatusRun &run, const std::vector<Check> &checks,
                             const ToUtf8 &to_utf8) {
  JsonWriter json;
  json.BeginObject();
  json.Key("format");
  json.Number(2);
  json.Key("computer");
  json.String(to_utf8(run.computer));
  json.Key("program");
  json.String(run.program);
  json.Key("program_version");
  // An unknown version becomes null, so that a script need not treat an empty string as a version.
  if (run.program_version.empty()) {
    json.Null();
  } else {
    json.String(run.program_version);
  }
  json.Key("checked_at");
  json.String(run.checked_at);
  json.Key("checks");
  json.BeginObject();
  for (const Check &check : checks) {
    // Check keys become members of one object, so they must differ from each other; KeyOf's prefix
    // keeps the two packages' checks apart.
    json.Key(check.key);
    json.BeginObject();
    json.Key("outcome");
    json.String(OutcomeName(check.outcome));
    json.Key("message");
    json.String(to_utf8(check.message));
    // Facts sit beside "outcome" and "message" in the same object, so a fact must not use either
    // as its key.
    for (const Fact &fact : check.facts) WriteFact(&json, fact, to_utf8);
    json.EndObject();
  }
  json.EndObject();
  json.Key("screened");
  // The three answers map to true, false and null, so a script that only tests for true treats
  // "cannot tell" as not screened.
  switch (ScreenedOf(checks)) {
    case Screened::kYes: json.Bool(true); break;
    case Screened::kNo: json.Bool(false); break;
    case Screened::kCannotTell: json.Null(); break;
  }
  json.Key("verdict");
  json.String(VerdictText(checks));
  json.Key("exit_status");
  json.Number(static_cast<uint64_t>(StatusExitStatus(checks)));
  json.EndObject();
  return json.text() + "\n";
}
