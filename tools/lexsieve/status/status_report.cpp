#include "tools/lexsieve/status/status_report.h"

#include "tools/lexsieve/status/json_writer.h"

namespace {

const char kStillLoaded[] =
    " (the running LSA has the module loaded: passwords are screened until the next restart)";

size_t CountOf(const std::vector<Check> &checks, Outcome outcome) {
  size_t count = 0;
  for (const Check &check : checks) count += check.outcome == outcome;
  return count;
}

std::string Plural(size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

Check MakeCheck(const char *key, const char *title, Outcome outcome, const std::string &message) {
  return Check{key, title, outcome, message, {}, false};
}

void AddText(Check *check, const char *key, const std::string &text) {
  check->facts.push_back({key, text, false, 0});
}

void AddNumber(Check *check, const char *key, uint64_t value) {
  check->facts.push_back({key, "", true, value});
}

void AllowForLoadedModule(std::vector<Check> *checks) {
  for (Check &check : *checks) {
    if (check.at_next_start && check.outcome == Outcome::kError) {
      check.outcome = Outcome::kWarning;
      check.message += kStillLoaded;
    }
  }
}

const char *OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kOk: return "ok";
    case Outcome::kWarning: return "warning";
    case Outcome::kError: return "error";
  }
  return "error";
}

int StatusExitStatus(const std::vector<Check> &checks) {
  if (CountOf(checks, Outcome::kError) > 0) return 2;
  return CountOf(checks, Outcome::kWarning) > 0 ? 1 : 0;
}

std::string VerdictText(const std::vector<Check> &checks) {
  const size_t errors = CountOf(checks, Outcome::kError);
  const size_t warnings = CountOf(checks, Outcome::kWarning);
  if (errors > 0) {
    return "passwords are NOT screened by Lexsieve now: " + Plural(errors, "error", "errors") +
           (warnings > 0 ? ", " + Plural(warnings, "warning", "warnings") : "");
  }
  if (warnings > 0) {
    return "passwords are screened by Lexsieve, but " + Plural(warnings, "warning", "warnings") +
           " need" + (warnings == 1 ? "s" : "") + " attention";
  }
  return "passwords are screened by Lexsieve";
}

std::vector<std::string> FormatStatusLines(const std::vector<Check> &checks) {
  std::vector<std::string> lines;
  for (const Check &check : checks) {
    lines.push_back(std::string(OutcomeName(check.outcome)) + ": " + check.title + ": " +
                    check.message);
  }
  lines.push_back("verdict: " + VerdictText(checks));
  return lines;
}

std::string FormatStatusJson(const std::string &computer, const std::string &program,
                             const std::vector<Check> &checks, const ToUtf8 &to_utf8) {
  JsonWriter json;
  json.BeginObject();
  json.Key("format");
  json.Number(1);
  json.Key("computer");
  json.String(to_utf8(computer));
  json.Key("program");
  json.String(program);
  json.Key("checks");
  json.BeginObject();
  for (const Check &check : checks) {
    json.Key(check.key);
    json.BeginObject();
    json.Key("outcome");
    json.String(OutcomeName(check.outcome));
    json.Key("message");
    json.String(to_utf8(check.message));
    for (const Fact &fact : check.facts) {
      json.Key(fact.key);
      if (fact.number) {
        json.Number(fact.value);
      } else {
        json.String(to_utf8(fact.text));
      }
    }
    json.EndObject();
  }
  json.EndObject();
  json.Key("verdict");
  json.String(VerdictText(checks));
  json.Key("exit_status");
  json.Number(static_cast<uint64_t>(StatusExitStatus(checks)));
  json.EndObject();
  return json.text() + "\n";
}
