#include "tools/lexsieve/audit_verb.h"

#include <stdio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "hash_store/hash_text.h"
#include "tools/audit/accounts.h"
#include "tools/audit/audit_report.h"
#include "tools/audit/export_reader.h"
#include "tools/audit/parallel.h"
#include "tools/audit/store_audit.h"
#include "tools/common/command_words.h"
#include "tools/common/counts.h"
#include "tools/common/progress_meter.h"
#include "tools/common/text_out.h"
#include "tools/common/usage_status.h"
#include "tools/common/wipe.h"
#include "tools/word_list/list_file.h"
#include "tools/word_list/utf16_text.h"

#include "tools/lexsieve/verb.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/verbs.h"
#endif

const char kAuditUsage[] =
    "audit [--store STORE] [--words LIST]... [--json | --csv] [--computers] [--history] "
    "EXPORT...";
const char kAuditSummary[] =
    "names the accounts whose current password is breached, listed, empty, shared or their own "
    "name";
const char kAuditHelp[] =
    "Reads account-hash exports (pwdump lines [DOMAIN\\]name:RID:LMHASH:NTHASH:::, with or\n"
    "without the status and pwdLastSet suffixes, and name:NTHASH lines; UTF-8 or UTF-16) and\n"
    "reports, per account:\n"
    "  breached  its NT hash is in the breached-password store STORE\n"
    "  listed    it is the NT hash of a line of a word list LIST (read as build-hashes --words\n"
    "            reads it); the report names the list\n"
    "  empty     the empty password\n"
    "  lm        an LM hash other than the empty one is stored\n"
    "  shared    the same NT hash as another account: groups with their members, largest first\n"
    "  own_name  the NT hash of the account's own name, as written or in lower case\n"
    "On Windows STORE defaults to allhashes and LIST to allwords in the system directory, where\n"
    "they are there; at least one of the two is needed. Computer accounts (names ending in $)\n"
    "are left out unless --computers, history entries (_historyN) unless --history, and then\n"
    "reported apart. Malformed lines are counted and the first five of each export named on\n"
    "standard error by line number, never by their text. No output holds a hash or a password.\n"
    "The store is read bucket by bucket or in one pass, whichever reads fewer bytes; the summary\n"
    "says which.\n"
    "--json writes one object: format (1), exports [{path, encoding, lines, accounts,\n"
    "malformed}], store ({path, entries, mode, read (\"buckets\" or \"pass\"), bytes_read, buckets,\n"
    "bucket_bytes, pass_bytes} or null), word_lists [{path, words, malformed, accounts}],\n"
    "left_out {computers, history} (null when audited), malformed, current {accounts,\n"
    "with_finding, breached, listed, empty, lm, shared, shared_groups, own_name}, history (the\n"
    "same without shared_groups, or null without --history), accounts (those with a finding:\n"
    "[{name, history (N or null), disabled, computer, breached, listed (the list's path or null),\n"
    "empty, lm, shared_group (N or null), own_name}]), shared_groups [{group, members [names]}],\n"
    "reminder.\n"
    "--csv writes one row per account: account, entry (current or historyN), disabled,\n"
    "computer, breached, listed (the list's path or empty), empty, lm, shared_group, own_name\n"
    "(yes or no); RFC 4180, UTF-8 with a byte-order mark.\n"
    "The export is as sensitive as the passwords: delete it once the audit is done.\n"
    "Exit status: 0 no finding, 1 findings, 2 could not audit (an export unreadable, the store\n"
    "or a word list unusable), " LEXSIEVE_USAGE_STATUS_LINE ".\n";

namespace {

const size_t kReadChunk = size_t(4) << 20;
const unsigned kShownPerFile = 5;
const char kMalformedText[] =
    "skipped: not an account line (pwdump, or name:NTHASH), its text not shown";

// The exports' lines into the table, what is left out counted.
class TableSink : public ExportSink {
 public:
  TableSink(const AuditOptions &options, AccountTable &table, AuditSummary &summary,
            ExportSummary &file, ProgressMeter *meter, const std::function<void(const HashEntry &)> &taken)
      : options_(options), table_(table), summary_(summary), file_(file), meter_(meter),
        taken_(taken) {}
  void Account(uint64_t, const ExportAccount &account) override {
    if (full_) return;
    if (account.computer && !options_.computers) {
      ++summary_.computers_left_out;
      return;
    }
    if (account.history != kCurrentPassword && !options_.history) {
      ++summary_.history_left_out;
      return;
    }
    if (!table_.Add(account)) {
      full_ = true;
      return;
    }
    taken_(account.nt);
    ++file_.accounts;
  }
  void Malformed(uint64_t line) override {
    ++file_.malformed;
    ++summary_.malformed;
    if (file_.malformed <= kShownPerFile) {
      if (meter_ != nullptr) meter_->Finish();
      PrintUtf8(stderr, "%s:%llu: %s\n", file_.path.c_str(), static_cast<unsigned long long>(line),
                kMalformedText);
    }
  }
  bool full_ = false;

 private:
  const AuditOptions &options_;
  AccountTable &table_;
  AuditSummary &summary_;
  ExportSummary &file_;
  ProgressMeter *meter_;
  const std::function<void(const HashEntry &)> &taken_;
};

// The word list's hashes against the sorted records.
class WordListSink : public LineSink {
 public:
  WordListSink(std::vector<AccountRecord> &records, uint8_t list, WordListSummary &summary)
      : records_(records), list_(list), summary_(summary) {}
  void Hash(const HashEntry &hash, uint64_t) override {
    ++summary_.words;
    auto found = std::lower_bound(
        records_.begin(), records_.end(), hash,
        [](const AccountRecord &record, const HashEntry &value) { return record.hash < value; });
    for (; found != records_.end() && found->hash == hash; ++found) {
      if (found->list != 0) continue;
      found->list = list_;
      ++summary_.accounts;
    }
  }
  void Bad(uint64_t, Malformed) override { ++summary_.malformed; }

 private:
  std::vector<AccountRecord> &records_;
  uint8_t list_;
  WordListSummary &summary_;
};

bool Fail(const std::string &program, const std::string &message) {
  PrintUtf8(stderr, "%s: %s\n", program.c_str(), message.c_str());
  return false;
}

// Reads a range of the store and forgets it: its pages are in the system's cache when the pass
// comes to them. A failed read is the pass's to meet and say.
void ReadAhead(ListSource &store, const StoreRange &range) {
  std::vector<unsigned char> scratch(size_t(1) << 20);
  for (uint64_t done = 0; done < range.length;) {
    size_t count = 0;
    const size_t wanted = size_t(std::min<uint64_t>(scratch.size(), range.length - done));
    if (!store.ReadAt(range.offset + done, scratch.data(), wanted, &count) || count == 0) return;
    done += count;
  }
}

// Reads a source from start to end in chunks, each handed to add; the chunk wiped afterwards.
template <typename Add>
bool ReadWhole(ListSource &source, ProgressMeter *meter, Add add) {
  std::vector<unsigned char> chunk(kReadChunk);
  uint64_t offset = 0;
  bool read = true;
  for (;;) {
    size_t count = 0;
    if (!source.ReadAt(offset, chunk.data(), chunk.size(), &count)) {
      read = false;
      break;
    }
    if (count == 0) break;
    add(chunk.data(), count);
    offset += count;
    if (meter != nullptr) meter->Reached(offset);
  }
  WipeBytes(&chunk);
  return read;
}

std::string ReadError(const ListFile &file) {
  return file.error().text.empty() ? std::string("it changed while it was read") : file.error().text;
}

bool ReadExport(const std::string &program, const AuditOptions &options, ListFile &file,
                ExportSummary &export_summary, AccountTable &table, AuditSummary &summary,
                const std::function<void(const HashEntry &)> &taken) {
  uint64_t size = 0;
  file.Size(&size);
  const Utf16Text utf16 = DetectUtf16(file);
  std::unique_ptr<Utf16AsUtf8> converted;
  ListSource *source = &file;
  export_summary.encoding = "UTF-8";
  if (utf16.order != Utf16Order::kNone) {
    converted.reset(new Utf16AsUtf8(file, utf16));
    source = converted.get();
    export_summary.encoding = Utf16Name(utf16.order);
  }
  std::unique_ptr<ProgressMeter> meter =
      ConsoleMeter(program + ": reading " + export_summary.path, size, 1);
  TableSink sink(options, table, summary, export_summary, meter.get(), taken);
  ExportReader reader(sink);
  const bool read = ReadWhole(*source, meter.get(), [&](const unsigned char *bytes, size_t count) {
    reader.AddInParallel(bytes, count, WorkerCount());
  });
  if (meter != nullptr) meter->Finish();
  if (!read) return Fail(program, "cannot read " + export_summary.path + ": " + ReadError(file));
  reader.Finish();
  export_summary.lines = reader.lines();
  if (sink.full_) {
    return Fail(program, "too many accounts or names in the exports: audit them in parts");
  }
  if (export_summary.malformed > kShownPerFile) {
    PrintUtf8(stderr, "%s: %s in all, the first %s named\n", export_summary.path.c_str(),
              Counted(export_summary.malformed, "malformed line", "malformed lines").c_str(),
              Grouped(kShownPerFile).c_str());
  }
  return true;
}

// The store against the sorted records; what went wrong, or "".
std::string ReadStore(const std::string &program, const AuditOptions &options, ListFile &store,
                      AccountTable &table, AuditSummary &summary) {
  uint64_t size = 0;
  store.Size(&size);
  std::unique_ptr<ProgressMeter> meter =
      ConsoleMeter(program + ": reading " + options.store, size, 1);
  const StoreOutcome outcome = ReadStoreEntries(
      store, table.records(), &summary.store.audit, [&](uint64_t done, uint64_t) {
        if (meter != nullptr) meter->Reached(done);
      });
  if (meter != nullptr) meter->Finish();
  if (outcome == StoreOutcome::kRead) return "";
  return "the store " + options.store +
         (outcome == StoreOutcome::kUnreadable ? " cannot be read: " + ReadError(store)
                                               : " is " + summary.store.audit.problem);
}

// Each word list, streamed, against the sorted records; what went wrong, or "".
std::string ReadWordLists(const std::string &program, const AuditOptions &options,
                          std::vector<std::unique_ptr<ListFile>> &lists, bool show_progress,
                          AccountTable &table, AuditSummary &summary) {
  summary.lists.resize(lists.size());
  for (size_t i = 0; i < lists.size(); ++i) {
    WordListSummary &list = summary.lists[i];
    list.path = options.lists[i];
    uint64_t size = 0;
    lists[i]->Size(&size);
    std::unique_ptr<ProgressMeter> meter =
        show_progress ? ConsoleMeter(program + ": reading " + list.path, size, 1) : nullptr;
    WordListSink sink(table.records(), uint8_t(i + 1), list);
    LineReader reader(LineReader::Kind::kWords, sink);
    const bool read = ReadWhole(*lists[i], meter.get(),
                                [&](const unsigned char *bytes, size_t count) { reader.Add(bytes, count); });
    if (meter != nullptr) meter->Finish();
    if (!read) return "cannot read the word list " + list.path + ": " + ReadError(*lists[i]);
    reader.Finish();
    lists[i].reset();
  }
  return "";
}

}  // namespace

bool ParseAuditArguments(const std::vector<std::string> &arguments, AuditOptions *options,
                         std::string *error) {
  bool json = false, csv = false, store_given = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &argument = arguments[i];
    if (IsOption(argument, "store") || IsOption(argument, "words")) {
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        *error = argument + " wants a file";
        return false;
      }
      if (IsOption(argument, "store")) {
        if (store_given) {
          *error = "--store given twice: one store is audited at a time";
          return false;
        }
        store_given = true;
        options->store = arguments[++i];
      } else {
        options->lists.push_back(arguments[++i]);
      }
    } else if (IsOption(argument, "json")) {
      json = true;
    } else if (IsOption(argument, "csv")) {
      csv = true;
    } else if (IsOption(argument, "computers")) {
      options->computers = true;
    } else if (IsOption(argument, "history")) {
      options->history = true;
    } else if (LooksLikeOption(argument)) {
      *error = "unknown option " + argument;
      return false;
    } else if (argument.empty()) {
      *error = "an empty EXPORT name";
      return false;
    } else {
      options->exports.push_back(argument);
    }
  }
  if (json && csv) {
    *error = "--json and --csv: one form at a time";
    return false;
  }
  if (options->lists.size() > 255) {
    *error = "more than 255 word lists";
    return false;
  }
  if (options->exports.empty()) {
    *error = "no EXPORT given";
    return false;
  }
  options->form = json ? AuditForm::kJson : csv ? AuditForm::kCsv : AuditForm::kText;
  return true;
}

int RunAudit(const std::string &program, const AuditOptions &options) {
  // Every file opened before anything is read.
  std::vector<std::unique_ptr<ListFile>> exports, lists;
  for (const std::string &path : options.exports) {
    exports.emplace_back(new ListFile);
    if (!exports.back()->Open(path)) {
      Fail(program, "cannot read the export " + path + ": " + exports.back()->error().text);
      return kAuditFailed;
    }
  }
  ListFile store;
  if (!options.store.empty() && !store.Open(options.store)) {
    Fail(program, "cannot read the store " + options.store + ": " + store.error().text);
    return kAuditFailed;
  }
  for (const std::string &path : options.lists) {
    lists.emplace_back(new ListFile);
    if (!lists.back()->Open(path)) {
      Fail(program, "cannot read the word list " + path + ": " + lists.back()->error().text);
      return kAuditFailed;
    }
  }

  AuditSummary summary;
  summary.computers = options.computers;
  summary.history = options.history;
  // The store's header before any export is read: an unusable store is said at once.
  std::unique_ptr<PassForecast> forecast;
  if (!options.store.empty()) {
    summary.store.used = true;
    summary.store.path = options.store;
    const StoreOutcome header = ReadStoreHeader(store, &summary.store.audit);
    if (header != StoreOutcome::kRead) {
      Fail(program, "the store " + options.store +
                        (header == StoreOutcome::kUnreadable ? " cannot be read: " + ReadError(store)
                                                             : " is " + summary.store.audit.problem));
      return kAuditFailed;
    }
    forecast.reset(new PassForecast(summary.store.audit.layout));
  }
  // Once the accounts read make the pass certain, its first pages are read ahead while the
  // rest is parsed.
  std::thread read_ahead;
  const std::function<void(const HashEntry &)> taken = [&](const HashEntry &hash) {
    if (forecast == nullptr || !forecast->Add(hash)) return;
    // Read, not a hint: the system's read-ahead hint brings a few megabytes only. One thread a
    // range, as the pass reads its parts; what they read stays in the system's cache.
    // Without a thread for it, the pass reads the same pages itself, a little later.
    StartThread(read_ahead, [&store, ranges = PassReadAhead(summary.store.audit.layout)] {
      InParallel(ranges.size(), [&](size_t part) { ReadAhead(store, ranges[part]); });
    });
  };
  struct Joined {
    std::thread &thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } joined{read_ahead};
  AccountTable table;
  for (size_t i = 0; i < exports.size(); ++i) {
    summary.exports.emplace_back();
    summary.exports.back().path = options.exports[i];
    if (!ReadExport(program, options, *exports[i], summary.exports.back(), table, summary, taken)) {
      return kAuditFailed;
    }
    exports[i].reset();
  }
  if (table.size() == 0 && summary.computers_left_out == 0 && summary.history_left_out == 0) {
    Fail(program, "no account line in the exports (pwdump lines, or name:NTHASH): nothing to "
                  "audit");
    return kAuditFailed;
  }
  table.Seal();

  // The store and the word lists mark other fields of the records: they are read at once, the
  // lists on a thread of their own (with the progress line the store's alone).
  std::string store_error, lists_error;
  std::thread words([&] {
    lists_error = ReadWordLists(program, options, lists, options.store.empty(), table, summary);
  });
  if (!options.store.empty()) store_error = ReadStore(program, options, store, table, summary);
  words.join();
  for (const std::string *error : {&store_error, &lists_error}) {
    if (!error->empty()) {
      Fail(program, *error);
      return kAuditFailed;
    }
  }

  summary.shared_groups = table.MarkSharedGroups();
  table.WipeHashes();
  CountFindings(table.records(), &summary);
  bool written = true;
  const ReportOut out = [&](const std::string &text) { written = WriteUtf8(stdout, text) && written; };
  switch (options.form) {
    case AuditForm::kText: WriteTextReport(summary, table, out); break;
    case AuditForm::kJson: WriteJsonReport(summary, table, out); break;
    case AuditForm::kCsv: WriteCsvReport(summary, table, out); break;
  }
  if (fflush(stdout) != 0 || !written) {
    Fail(program, "the report could not be written whole to standard output");
    return kAuditFailed;
  }
  if (options.form != AuditForm::kText) PrintUtf8(stderr, "%s\n", kExportReminder);
  const bool findings = summary.current.with_finding + summary.past.with_finding > 0;
  return findings ? kAuditFindings : kAuditNoFinding;
}

namespace {

const char kProgram[] = "lexsieve audit";

int UsageError(const std::string &error) {
  PrintUtf8(stderr, "%s: %s\nusage: lexsieve %s\n", kProgram, error.c_str(), kAuditUsage);
  return kUsageError;
}

#ifdef _WIN32
// The system directory's file, where it is there as a file.
std::string DefaultFile(const std::wstring &path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "";
  return Utf8Path(path);
}
#endif

}  // namespace

int RunAuditVerb(const Arguments &arguments) {
  AuditOptions options;
  std::string error;
  if (!ParseAuditArguments(Utf8Arguments(arguments), &options, &error)) return UsageError(error);
#ifdef _WIN32
  if (options.store.empty() || options.lists.empty()) {
    // The defaults are the 64-bit LSA's files, which a 32-bit program is not shown.
    if (RunsUnderWow64()) {
      PrintAnsi(stderr, "%s: nothing audited: %s\n", kProgram, kWow64Refusal);
      return kAuditFailed;
    }
    if (options.store.empty()) options.store = DefaultFile(system_paths::HashStore());
    if (options.lists.empty()) {
      const std::string list = DefaultFile(system_paths::WordList());
      if (!list.empty()) options.lists.push_back(list);
    }
  }
  if (options.store.empty() && options.lists.empty()) {
    return UsageError("no store and no word list: name one with --store or --words (the system "
                      "directory holds neither allhashes nor allwords)");
  }
  // The CSV's own CR LF line ends, not doubled by the C runtime's text mode.
  if (options.form == AuditForm::kCsv) _setmode(_fileno(stdout), _O_BINARY);
#else
  if (options.store.empty() && options.lists.empty()) {
    return UsageError("no store and no word list: name one with --store or --words");
  }
#endif
  return RunAudit(kProgram, options);
}
