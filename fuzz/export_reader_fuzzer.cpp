// The export reader on any bytes: read whole, in pieces of 1 to 64 bytes, and in pieces of 1 to
// 4096 bytes each parsed in 2 to 5 parts at once, it reports the same accounts and malformed
// lines as a plain reference that splits the text at each LF and parses
// each line alone; every account it reports has a name without control characters and a user
// part, and its name converts to UTF-8 and goes into the account table.
//
// Input: the first byte picks the piece sizes and the parts; the rest is the export.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/audit/accounts.h"
#include "tools/audit/export_reader.h"

namespace {

struct Event {
  uint64_t line;
  bool account;
  std::string name;
  uint32_t history;
  bool computer, disabled, lm;
  HashEntry nt;
  bool operator==(const Event &other) const {
    return line == other.line && account == other.account && name == other.name &&
           history == other.history && computer == other.computer &&
           disabled == other.disabled && lm == other.lm && (!account || nt == other.nt);
  }
};

Event Seen(uint64_t line, const ExportAccount &account) {
  return {line,
          true,
          std::string(reinterpret_cast<const char *>(account.name), account.name_length),
          account.history,
          account.computer,
          account.disabled,
          account.lm,
          account.nt};
}

class Recorder : public ExportSink {
 public:
  explicit Recorder(AccountTable &table) : table_(table) {}
  void Account(uint64_t line, const ExportAccount &account) override {
    if (account.name_length == 0 || account.user_offset >= account.name_length) abort();
    for (size_t i = 0; i < account.name_length; ++i) {
      if (account.name[i] < 0x20 || account.name[i] == 0x7F) abort();
    }
    if (!table_.Add(account)) abort();
    events.push_back(Seen(line, account));
  }
  void Malformed(uint64_t line) override { events.push_back({line, false, "", 0, false, false, false, {}}); }
  std::vector<Event> events;

 private:
  AccountTable &table_;
};

std::vector<Event> Reference(const unsigned char *bytes, size_t size) {
  std::vector<Event> events;
  uint64_t line = 0;
  size_t start = 0;
  while (start < size) {
    const unsigned char *end =
        static_cast<const unsigned char *>(memchr(bytes + start, '\n', size - start));
    const size_t length = end == nullptr ? size - start : size_t(end - bytes) - start;
    ++line;
    const unsigned char *text = bytes + start;
    size_t text_length = length;
    if (line == 1 && length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
      text += 3;
      text_length -= 3;
    }
    ExportAccount account;
    if (length > kMaxExportLineBytes) {
      events.push_back({line, false, "", 0, false, false, false, {}});
    } else {
      switch (ParseExportLine(text, text_length, &account)) {
        case ExportLineKind::kBlank: break;
        case ExportLineKind::kAccount: events.push_back(Seen(line, account)); break;
        case ExportLineKind::kMalformed:
          events.push_back({line, false, "", 0, false, false, false, {}});
          break;
      }
    }
    start += length + 1;
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  const unsigned char *text = data + 1;
  const size_t length = size - 1;
  AccountTable whole_table, pieces_table, parallel_table;
  Recorder whole(whole_table), pieces(pieces_table), parallel(parallel_table);
  {
    ExportReader reader(whole);
    reader.Add(text, length);
    reader.Finish();
  }
  {
    ExportReader reader(pieces);
    for (size_t at = 0; at < length; at += piece) {
      reader.Add(text + at, length - at < piece ? length - at : piece);
    }
    reader.Finish();
  }
  {
    ExportReader reader(parallel);
    const size_t large = 1 + size_t(data[0]) * 16, parts = 2 + data[0] % 4;
    for (size_t at = 0; at < length; at += large) {
      reader.AddInParallel(text + at, length - at < large ? length - at : large, parts);
    }
    reader.Finish();
  }
  if (!(whole.events == pieces.events)) abort();
  if (!(whole.events == parallel.events)) abort();
  if (!(whole.events == Reference(text, length))) abort();
  whole_table.Seal();
  whole_table.MarkSharedGroups();
  whole_table.WipeHashes();
  for (const AccountRecord &record : whole_table.records()) {
    if (whole_table.Name(record).empty()) abort();
  }
  return 0;
}
