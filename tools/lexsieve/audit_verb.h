// lexsieve audit: the accounts of account-hash exports against the breached-password store and
// word lists, in lexsieve.exe and in the native lexsieve; on Windows the store and the word list
// of the system directory where none is named. Its core is tools/audit/.
#pragma once

#include <string>
#include <vector>

// Exit statuses; a command line that cannot be used ends with the usage status of every verb.
const int kAuditNoFinding = 0;
const int kAuditFindings = 1;
const int kAuditFailed = 2;  // an export unreadable, the store or a word list unusable

enum class AuditForm { kText, kJson, kCsv };

struct AuditOptions {
  std::string store;               // empty: none
  std::vector<std::string> lists;  // --words
  std::vector<std::string> exports;
  AuditForm form = AuditForm::kText;
  bool computers = false;
  bool history = false;
};

extern const char kAuditUsage[];
extern const char kAuditSummary[];
// What lexsieve audit --help says beside the usage and the summary: the findings, the forms and
// every JSON key, the exit statuses.
extern const char kAuditHelp[];


// The options of the command line (the arguments after the verb's name); false with *error for
// one that cannot be used. The store and the lists may still be empty: the caller adds defaults
// and asks for one of them.
bool ParseAuditArguments(const std::vector<std::string> &arguments, AuditOptions *options,
                         std::string *error);

// Runs the audit; program names it in messages ("lexsieve audit").
int RunAudit(const std::string &program, const AuditOptions &options);
