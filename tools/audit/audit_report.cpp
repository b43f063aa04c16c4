#include "tools/audit/audit_report.h"

#include <algorithm>

#include "tools/common/counts.h"
#include "tools/common/json_writer.h"

const char kExportReminder[] =
    "The export holds the accounts' password equivalents and is as sensitive as the passwords "
    "themselves: delete it, and every copy of it, now that the audit is done.";

namespace {

// Collects output and hands it on in pieces of about this size.
const size_t kPiece = 64 * 1024;

class Pieces {
 public:
  explicit Pieces(const ReportOut &out) : out_(out) {}
  ~Pieces() { Flush(); }
  Pieces &operator<<(const std::string &text) {
    text_ += text;
    if (text_.size() >= kPiece) Flush();
    return *this;
  }
  void Flush() {
    if (!text_.empty()) out_(text_);
    text_.clear();
  }

 private:
  const ReportOut &out_;
  std::string text_;
};

bool HasFinding(const AccountRecord &record) {
  return (record.flags & (kAccountLm | kAccountEmpty | kAccountOwnName | kAccountBreached)) ||
         record.list != 0 || record.group != 0;
}

std::string Plain(uint64_t value) { return std::to_string(value); }

// The account as a person reads it in a section: its name and what marks it.
std::string Shown(const AccountTable &table, const AccountRecord &record) {
  std::string text = "  " + table.Name(record);
  if (record.history != kRecordCurrent) text += " (history " + Plain(record.history) + ")";
  if (record.flags & kAccountDisabled) text += " (disabled)";
  if (record.flags & kAccountComputer) text += " (computer)";
  return text;
}

struct Section {
  const char *key;
  const char *what;  // after the count
  bool (*has)(const AccountRecord &);
};

const Section kSections[] = {
    {"breached", "the password is in the breached-password store",
     [](const AccountRecord &r) { return (r.flags & kAccountBreached) != 0; }},
    {"listed", "the password is a line of a word list",
     [](const AccountRecord &r) { return r.list != 0; }},
    {"empty", "the empty password", [](const AccountRecord &r) { return (r.flags & kAccountEmpty) != 0; }},
    {"lm", "an LM hash is stored: the password can be recovered from it in minutes",
     [](const AccountRecord &r) { return (r.flags & kAccountLm) != 0; }},
    {"own_name", "the password is the account's own name",
     [](const AccountRecord &r) { return (r.flags & kAccountOwnName) != 0; }},
};

uint64_t CountOf(const FindingCounts &counts, const std::string &key) {
  if (key == "breached") return counts.breached;
  if (key == "listed") return counts.listed;
  if (key == "empty") return counts.empty;
  if (key == "lm") return counts.lm;
  if (key == "shared") return counts.shared;
  return counts.own_name;
}

void CountsLines(const FindingCounts &counts, uint32_t groups, bool with_groups, Pieces &out) {
  out << "  breached  " + Counted(counts.breached, "account", "accounts") + "\n";
  out << "  listed    " + Counted(counts.listed, "account", "accounts") + "\n";
  out << "  empty     " + Counted(counts.empty, "account", "accounts") + "\n";
  out << "  lm        " + Counted(counts.lm, "account", "accounts") + "\n";
  if (with_groups) {
    out << "  shared    " + Counted(counts.shared, "account", "accounts") + " in " +
               Counted(groups, "group", "groups") + "\n";
  }
  out << "  own_name  " + Counted(counts.own_name, "account", "accounts") + "\n";
}

std::string StoreLine(const AuditedStore &store) {
  const StoreAudit &audit = store.audit;
  std::string line = "store " + store.path + ": " +
                     Counted(audit.layout.entries, "entry", "entries");
  if (audit.audit_only) line += " (an audit-only store)";
  if (audit.plan.way == StoreReadWay::kPass) {
    line += ", read in one pass: " + Grouped(audit.bytes_read) + " bytes (bucket by bucket " +
            Grouped(audit.plan.bucket_bytes) + " for " +
            Counted(audit.plan.buckets, "bucket", "buckets") + ")";
  } else {
    line += ", read bucket by bucket: " + Counted(audit.plan.buckets, "bucket", "buckets") +
            ", " + Grouped(audit.bytes_read) + " bytes (one pass " +
            Grouped(audit.plan.pass_bytes) + ")";
  }
  return line + "\n";
}

}  // namespace

void CountFindings(const std::vector<AccountRecord> &records, AuditSummary *summary) {
  summary->current = FindingCounts();
  summary->past = FindingCounts();
  for (const AccountRecord &record : records) {
    FindingCounts &counts = record.history == kRecordCurrent ? summary->current : summary->past;
    ++counts.accounts;
    counts.breached += (record.flags & kAccountBreached) != 0;
    counts.listed += record.list != 0;
    counts.empty += (record.flags & kAccountEmpty) != 0;
    counts.lm += (record.flags & kAccountLm) != 0;
    counts.shared += record.group != 0;
    counts.own_name += (record.flags & kAccountOwnName) != 0;
    counts.with_finding += HasFinding(record);
  }
}

void WriteTextReport(const AuditSummary &summary, const AccountTable &table, const ReportOut &out) {
  Pieces text(out);
  uint64_t lines = 0;
  for (const ExportSummary &e : summary.exports) lines += e.lines;
  text << "lexsieve audit: read " +
              Counted(summary.exports.size(), "export", "exports") + ", " +
              Counted(lines, "line", "lines") + "; audited " +
              Counted(summary.current.accounts, "account", "accounts");
  if (summary.history) {
    text << " and " + Counted(summary.past.accounts, "history entry", "history entries");
  }
  text << "\n";
  for (const ExportSummary &e : summary.exports) {
    text << "  " + e.path + ": " + Counted(e.accounts, "account line", "account lines") +
                " audited, " + Counted(e.malformed, "malformed line", "malformed lines") +
                (e.encoding == "UTF-8" ? std::string() : ", read as " + e.encoding) + "\n";
  }
  if (!summary.computers && summary.computers_left_out > 0) {
    text << "left out: " +
                Counted(summary.computers_left_out, "computer account", "computer accounts") +
                " (--computers audits them)\n";
  }
  if (!summary.history && summary.history_left_out > 0) {
    text << "left out: " +
                Counted(summary.history_left_out, "history entry", "history entries") +
                " (--history audits them)\n";
  }
  if (summary.malformed > 0) {
    text << "skipped: " + Counted(summary.malformed, "malformed line", "malformed lines") +
                " (the first of each export named on standard error by line number)\n";
  }
  if (summary.store.used) text << StoreLine(summary.store);
  for (const WordListSummary &list : summary.lists) {
    text << "word list " + list.path + ": " + Counted(list.words, "line", "lines") + " hashed" +
                (list.malformed > 0 ? ", " + Counted(list.malformed, "line", "lines") +
                                          " that no password can be"
                                    : std::string()) +
                "; the password of " + Counted(list.accounts, "account", "accounts") + "\n";
  }
  text << "findings, of current passwords (" +
              Counted(summary.current.with_finding, "account", "accounts") + " with one or more):\n";
  CountsLines(summary.current, summary.shared_groups, true, text);
  if (summary.history) {
    text << "findings, of history entries (" +
                Counted(summary.past.with_finding, "entry", "entries") + " with one or more):\n";
    CountsLines(summary.past, 0, false, text);
  }

  const std::vector<AccountRecord> &records = table.records();
  for (int history = 0; history <= (summary.history ? 1 : 0); ++history) {
    const FindingCounts &counts = history ? summary.past : summary.current;
    for (const Section &section : kSections) {
      const uint64_t count = CountOf(counts, section.key);
      if (count == 0) continue;
      text << "\n" + std::string(section.key) + (history ? " (history entries)" : "") + ": " +
                  Counted(count, history ? "entry" : "account", history ? "entries" : "accounts") +
                  ", " + section.what + "\n";
      for (const AccountRecord &record : records) {
        if ((record.history != kRecordCurrent) != bool(history) || !section.has(record)) continue;
        std::string line = Shown(table, record);
        if (record.list != 0) {
          if (std::string(section.key) == "listed") {
            line += ": " + summary.lists[record.list - 1].path;
          }
        }
        text << line + "\n";
      }
    }
  }
  if (summary.shared_groups > 0) {
    // The members of each group, largest group first.
    std::vector<const AccountRecord *> members;
    for (const AccountRecord &record : records) {
      if (record.group != 0) members.push_back(&record);
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const AccountRecord *left, const AccountRecord *right) {
                       return left->group < right->group;
                     });
    text << "\nshared: " + Counted(summary.current.shared, "account", "accounts") + " in " +
                Counted(summary.shared_groups, "group", "groups") +
                ", each group the same password, largest first\n";
    for (size_t i = 0; i < members.size();) {
      size_t end = i;
      while (end < members.size() && members[end]->group == members[i]->group) ++end;
      text << "  group " + Plain(members[i]->group) + ", " +
                  Counted(end - i, "account", "accounts") + ":\n";
      for (; i < end; ++i) text << "  " + Shown(table, *members[i]) + "\n";
    }
  }
  text << "\n" + std::string(kExportReminder) + "\n";
}

void WriteJsonReport(const AuditSummary &summary, const AccountTable &table, const ReportOut &out) {
  Pieces json(out);
  auto key = [](const char *name) { return JsonQuoted(name) + ":"; };
  auto counts = [&](const FindingCounts &c, bool groups) {
    std::string text = "{" + key("accounts") + Plain(c.accounts) + "," + key("with_finding") +
                       Plain(c.with_finding) + "," + key("breached") + Plain(c.breached) + "," +
                       key("listed") + Plain(c.listed) + "," + key("empty") + Plain(c.empty) +
                       "," + key("lm") + Plain(c.lm) + "," + key("shared") + Plain(c.shared) + ",";
    if (groups) text += key("shared_groups") + Plain(summary.shared_groups) + ",";
    return text + key("own_name") + Plain(c.own_name) + "}";
  };
  json << "{" + key("format") + "1,\n" + key("exports") + "[";
  for (size_t i = 0; i < summary.exports.size(); ++i) {
    const ExportSummary &e = summary.exports[i];
    json << std::string(i ? "," : "") + "{" + key("path") + JsonQuoted(e.path) + "," +
                key("encoding") + JsonQuoted(e.encoding) + "," + key("lines") + Plain(e.lines) +
                "," + key("accounts") + Plain(e.accounts) + "," + key("malformed") +
                Plain(e.malformed) + "}";
  }
  json << "],\n" + key("store");
  if (summary.store.used) {
    const StoreAudit &a = summary.store.audit;
    json << "{" + key("path") + JsonQuoted(summary.store.path) + "," + key("entries") +
                Plain(a.layout.entries) + "," + key("mode") +
                JsonQuoted(a.audit_only ? "audit" : "enforce") + "," +
                key("read") + JsonQuoted(a.plan.way == StoreReadWay::kPass ? "pass" : "buckets") +
                "," + key("bytes_read") + Plain(a.bytes_read) + "," + key("buckets") +
                Plain(a.plan.buckets) + "," + key("bucket_bytes") + Plain(a.plan.bucket_bytes) +
                "," + key("pass_bytes") + Plain(a.plan.pass_bytes) + "}";
  } else {
    json << "null";
  }
  json << ",\n" + key("word_lists") + "[";
  for (size_t i = 0; i < summary.lists.size(); ++i) {
    const WordListSummary &l = summary.lists[i];
    json << std::string(i ? "," : "") + "{" + key("path") + JsonQuoted(l.path) + "," +
                key("words") + Plain(l.words) + "," + key("malformed") + Plain(l.malformed) +
                "," + key("accounts") + Plain(l.accounts) + "}";
  }
  json << "],\n" + key("left_out") + "{" + key("computers") +
              (summary.computers ? std::string("null") : Plain(summary.computers_left_out)) + "," +
              key("history") +
              (summary.history ? std::string("null") : Plain(summary.history_left_out)) + "},\n" +
              key("malformed") + Plain(summary.malformed) + ",\n" + key("current") +
              counts(summary.current, true) + ",\n" + key("history") +
              (summary.history ? counts(summary.past, false) : std::string("null")) + ",\n" +
              key("accounts") + "[";
  bool first = true;
  std::vector<std::vector<size_t>> groups(summary.shared_groups);
  const std::vector<AccountRecord> &records = table.records();
  for (size_t i = 0; i < records.size(); ++i) {
    const AccountRecord &r = records[i];
    if (r.group != 0) groups[r.group - 1].push_back(i);
    if (!HasFinding(r)) continue;
    auto flag = [&](const char *name, bool value) {
      return key(name) + (value ? "true" : "false") + ",";
    };
    json << std::string(first ? "\n" : ",\n") + "{" + key("name") + JsonQuoted(table.Name(r)) +
                "," + key("history") +
                (r.history == kRecordCurrent ? std::string("null") : Plain(r.history)) + "," +
                flag("disabled", r.flags & kAccountDisabled) +
                flag("computer", r.flags & kAccountComputer) +
                flag("breached", r.flags & kAccountBreached) + key("listed") +
                (r.list ? JsonQuoted(summary.lists[r.list - 1].path) : std::string("null")) + "," +
                flag("empty", r.flags & kAccountEmpty) + flag("lm", r.flags & kAccountLm) +
                key("shared_group") + (r.group ? Plain(r.group) : std::string("null")) + "," +
                key("own_name") + ((r.flags & kAccountOwnName) ? "true" : "false") + "}";
    first = false;
  }
  json << "],\n" + key("shared_groups") + "[";
  for (size_t g = 0; g < groups.size(); ++g) {
    json << std::string(g ? ",\n" : "\n") + "{" + key("group") + Plain(g + 1) + "," +
                key("members") + "[";
    for (size_t m = 0; m < groups[g].size(); ++m) {
      json << std::string(m ? "," : "") + JsonQuoted(table.Name(records[groups[g][m]]));
    }
    json << "]}";
  }
  json << "],\n" + key("reminder") + JsonQuoted(kExportReminder) + "}\n";
}

std::string CsvField(const std::string &field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void WriteCsvReport(const AuditSummary &summary, const AccountTable &table, const ReportOut &out) {
  Pieces csv(out);
  // The byte-order mark tells a spreadsheet that the file is UTF-8.
  csv << "\xEF\xBB\xBF"
         "account,entry,disabled,computer,breached,listed,empty,lm,shared_group,own_name\r\n";
  auto yes = [](bool value) { return value ? std::string("yes") : std::string("no"); };
  for (const AccountRecord &r : table.records()) {
    csv << CsvField(table.Name(r)) + "," +
               (r.history == kRecordCurrent ? std::string("current")
                                            : "history" + Plain(r.history)) +
               "," + yes(r.flags & kAccountDisabled) + "," + yes(r.flags & kAccountComputer) + "," +
               yes(r.flags & kAccountBreached) + "," +
               (r.list ? CsvField(summary.lists[r.list - 1].path) : std::string()) + "," +
               yes(r.flags & kAccountEmpty) + "," + yes(r.flags & kAccountLm) + "," +
               (r.group ? Plain(r.group) : std::string()) + "," +
               yes(r.flags & kAccountOwnName) + "\r\n";
  }
}
