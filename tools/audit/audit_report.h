// The audit's report in its three forms: for a person (a summary, then a section per finding),
// JSON (one document, format 1) and CSV (RFC 4180, one row per account, UTF-8 with a byte-order
// mark). Each names accounts and counts, never a hash or a password. The writers stream through
// out in pieces, so that a report of 10^7 accounts is never held whole.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/audit/accounts.h"
#include "tools/audit/store_audit.h"

struct ExportSummary {
  std::string path;
  std::string encoding;  // "UTF-8", "UTF-16 LE", "UTF-16 BE"
  uint64_t lines = 0;
  uint64_t accounts = 0;   // audited
  uint64_t malformed = 0;
};

struct WordListSummary {
  std::string path;
  uint64_t words = 0;      // lines hashed
  uint64_t malformed = 0;  // lines that are no password (empty, a NUL, too long)
  uint64_t accounts = 0;   // audited accounts whose password is one of its lines
};

struct AuditedStore {
  bool used = false;
  std::string path;
  StoreAudit audit;
};

// What each finding counts, for current passwords or for history entries.
struct FindingCounts {
  uint64_t breached = 0, listed = 0, empty = 0, lm = 0, shared = 0, own_name = 0;
  uint64_t accounts = 0;      // audited
  uint64_t with_finding = 0;  // accounts with at least one finding
};

struct AuditSummary {
  std::vector<ExportSummary> exports;
  std::vector<WordListSummary> lists;
  AuditedStore store;
  bool computers = false;  // --computers
  bool history = false;    // --history
  uint64_t computers_left_out = 0;
  uint64_t history_left_out = 0;
  uint64_t malformed = 0;
  uint32_t shared_groups = 0;
  FindingCounts current;
  FindingCounts past;  // history entries, with --history
};

// The last line of every form, on standard output for a person and on standard error beside the
// JSON and CSV forms.
extern const char kExportReminder[];

// Counts the findings of the records (in the order read, hashes wiped).
void CountFindings(const std::vector<AccountRecord> &records, AuditSummary *summary);

using ReportOut = std::function<void(const std::string &text)>;

void WriteTextReport(const AuditSummary &summary, const AccountTable &table, const ReportOut &out);
void WriteJsonReport(const AuditSummary &summary, const AccountTable &table, const ReportOut &out);
void WriteCsvReport(const AuditSummary &summary, const AccountTable &table, const ReportOut &out);

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote, a CR or an LF, with its
// quotes doubled.
std::string CsvField(const std::string &field);
