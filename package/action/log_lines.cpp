/*
 * Composes the log text around each step as strings, from constant tables and if-chains, with no
 * state between calls. ProgramLogLine takes a raw line of the program and swaps its closing
 * clauses by the kClauses table; the Step functions build the package's own lines from the verb,
 * which is matched as a whole string. StepFailed and StepTimedOut both end in WhatHappensNow, so
 * they promise the same rollback. ComplaintRank grades raw lines and must see them before
 * ProgramLogLine has put the prefix on them.
 */
#include "package/action/log_lines.h"

#include "package/action/command_line.h"

// A const at namespace scope is local to its file unless declared extern first, so the include of
// log_lines.h above is what lets the other actions link to these two. They are arrays, not
// pointers, because the code below takes sizeof kProgramPrefix.
const char kProgramPrefix[] = "lexsieve: ";
const char kPackagePrefix[] = "Lexsieve package: ";

namespace {

// One rewriting rule. Rules are tried in table order, each on the text the earlier ones left, so a
// rule for one verb has to stand before the general rule with the same clause: with the last entry
// first, a failed update-hashes would speak of the list instead of the store.
struct Clause {
  const char *verb;  // the lines of this verb only, or nullptr: every line
  const char *text;
  bool at_end_only;         // replaced only where it ends the line
  const char *replacement;  // for the clause and everything after it
};

// The program's clauses about what the machine is left with, which the package's lines replace.
const Clause kClauses[] = {
    {nullptr, "; a step that succeeded stays in place", false, ""},
    {nullptr, "; then delete ", false, ""},
    {"update-hashes: ", "; nothing changed", true, "; the store in place is unchanged"},
    // A second install: what the package then does is its own lines' to say.
    {"already installed: ", "nothing changed", true, "the registrations were in place already"},
    {nullptr, "; nothing changed", true, "; the list in place is unchanged"},
};

// A text shorter than start compares unequal, so no length check is needed.
bool StartsWith(const std::string &text, const std::string &start) {
  return text.compare(0, start.size(), start) == 0;
}

// Only picks the word "removal" or "installation" in the failure lines; a new verb that removes
// something has to be added here.
bool Removing(const std::string &verb) {
  return verb == "uninstall" || verb == "uninstall-hashes";
}

}  // namespace

// Example: "lexsieve: update-hashes: bad file; nothing changed" loses its first 10 characters,
// matches the third rule and comes out as "lexsieve: update-hashes: bad file; the store in place
// is unchanged". The last rule then finds nothing to replace. A line without the prefix gains it.
std::string ProgramLogLine(const std::string &line) {
  std::string text =
      StartsWith(line, kProgramPrefix) ? line.substr(sizeof kProgramPrefix - 1) : line;
  for (const Clause &clause : kClauses) {
    if (clause.verb != nullptr && !StartsWith(text, clause.verb)) continue;
    const size_t at = text.find(clause.text);
    if (at == std::string::npos) continue;
    const std::string clause_text = clause.text;
    // "; nothing changed" has 17 characters, so it counts only when it starts 17 before the end;
    // in mid-line it is left alone.
    if (clause.at_end_only && at + clause_text.size() != text.size()) continue;
    text = text.substr(0, at) + clause.replacement;
  }
  return kProgramPrefix + text;
}

// "update-hashes --audit" is a verb of its own here, option included. A verb without a branch
// still gets a usable line from the last else.
std::string StepPurpose(const std::string &verb) {
  std::string purpose;
  if (verb == "install") {
    purpose = "registering Lexsieve with the LSA";
  } else if (verb == "uninstall") {
    purpose = "taking Lexsieve's registration out, before the package removes its files";
  } else if (verb == "update-list") {
    purpose = "putting the word list in place as allwords";
  } else if (verb == "install-hashes") {
    purpose = "registering LexsieveHashes, the breached-password package, with the LSA";
  } else if (verb == "uninstall-hashes") {
    purpose = "taking LexsieveHashes's registration out, before the package removes its files";
  } else if (verb == "update-hashes") {
    purpose = "checking the breached-password store and putting it in place as allhashes";
  } else if (verb == "update-hashes --audit") {
    purpose = "checking the breached-password store and putting it in place as allhashes, "
              "audit-only (breached passwords logged, not refused)";
  } else {
    purpose = "running lexsieve " + verb;
  }
  return kPackagePrefix + purpose;
}

std::string StepDone(const std::string &verb) {
  std::string done;
  if (verb == "install") {
    done = "registered; the LSA loads Lexsieve when the machine next starts";
  } else if (verb == "uninstall") {
    done =
        "registration taken out; the package now deletes Lexsieve.dll from the system "
        "directory and lexsieve.exe, and after a restart the LSA no longer loads Lexsieve";
  } else if (verb == "update-list") {
    done = "the word list is in place";
  } else if (verb == "install-hashes") {
    done = "LexsieveHashes registered; the LSA loads it when the machine next starts";
  } else if (verb == "uninstall-hashes") {
    done =
        "LexsieveHashes's registration taken out; the package now deletes LexsieveHashes.dll "
        "and keeps allhashes, the administrator's store";
  } else if (verb == "update-hashes") {
    done = "the breached-password store is in place";
  } else if (verb == "update-hashes --audit") {
    done = "the breached-password store is in place, audit-only: breached passwords are logged, "
           "not refused";
  } else {
    done = "lexsieve " + verb + " done";
  }
  return kPackagePrefix + done;
}

namespace {

// Used in mid-sentence after a colon, hence the small first letter and no full stop.
std::string WhatHappensNow(const std::string &verb) {
  const char *transaction = Removing(verb) ? "removal" : "installation";
  return std::string("the ") + transaction +
         " stops, and the package puts back everything it changed (the rollback's lines follow)";
}

}  // namespace

std::string StepFailed(const std::string &verb, bool ran, unsigned long exit_status,
                       const std::string &reason) {
  // exit_status is read only when ran is true. For "install", ran, status 1 and no reason, the
  // line starts "Lexsieve package: lexsieve install failed, exit status 1: the installation
  // stops".
  const std::string what =
      "lexsieve " + verb + " failed" + (ran ? ", exit status " + std::to_string(exit_status) : "");
  const std::string why = reason.empty() ? "" : " (" + reason + ")";
  return kPackagePrefix + what + why + ": " + WhatHappensNow(verb);
}

std::string StepTimedOut(const std::string &verb, unsigned long seconds) {
  return kPackagePrefix + std::string("lexsieve ") + verb + " did not end within " +
         DurationText(seconds) + " (STEPTIMEOUT=" + std::to_string(seconds) +
         "), so the package ended it: " + WhatHappensNow(verb);
}

// A line already passed through ProgramLogLine would rank wrongly: "error: x" would begin with
// "lexsieve: " and drop from 2 to 1.
int ComplaintRank(const std::string &written) {
  if (StartsWith(written, "error: ")) return 2;
  if (!StartsWith(written, kProgramPrefix)) return 0;
  const size_t warning = written.find(": warning: ");
  // The search starts behind the prefix's own ": ". In "lexsieve: install-hashes: warning: x" both
  // searches give 24, so it is a warning and ranks 0; in "lexsieve: install: cannot read a:
  // warning: b" the first ": " comes earlier, and the line ranks 1.
  const size_t first = written.find(": ", sizeof kProgramPrefix - 1);
  return warning != std::string::npos && warning == first ? 0 : 1;
}
