// The export reader: a table of the forms the common tools write, and of lines that are none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/audit/export_reader.h"
#include "hash_store/hash_text.h"
#include "hash_store/tests/store_oracle.h"

namespace {

const char kAdminNt[] = "8846f7eaee8fb117ad06bdd830b7586c";  // "password"
const char kEmptyLm[] = "aad3b435b51404eeaad3b435b51404ee";
const char kSomeLm[] = "e52cac67419a9a224a3b108f3fa6cb6d";

std::string Hex(const HashEntry &hash) { return HexOf(hash); }

struct Seen {
  uint64_t line;
  std::string name;
  size_t user_offset;
  uint32_t history;
  bool computer, disabled, lm;
  std::string nt;  // hex, lower case
};

class Collect : public ExportSink {
 public:
  void Account(uint64_t line, const ExportAccount &account) override {
    seen.push_back({line, std::string(reinterpret_cast<const char *>(account.name),
                                      account.name_length),
                    account.user_offset, account.history, account.computer, account.disabled,
                    account.lm, Hex(account.nt)});
  }
  void Malformed(uint64_t line) override { malformed.push_back(line); }
  std::vector<Seen> seen;
  std::vector<uint64_t> malformed;
};

// The text handed to a reader in chunks of chunk bytes, each parsed in parts (1: by Add).
void Feed(const std::string &text, size_t chunk, ExportSink &sink, size_t parts = 1) {
  ExportReader reader(sink);
  for (size_t at = 0; at < text.size(); at += chunk) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data()) + at;
    const size_t length = std::min(chunk, text.size() - at);
    if (parts == 1) {
      reader.Add(bytes, length);
    } else {
      reader.AddInParallel(bytes, length, parts);
    }
  }
  reader.Finish();
}

struct Row {
  const char *what;
  std::string line;  // without its end
  bool account;
  std::string name;
  std::string user;
  uint32_t history;
  bool computer, disabled, lm;
  std::string nt;
};

std::string Pwdump(const std::string &name, const std::string &lm, const std::string &nt) {
  return name + ":1104:" + lm + ":" + nt + ":::";
}

std::string Upper(std::string text) {
  for (char &c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}

const uint32_t kNow = kCurrentPassword;

std::vector<Row> Rows() {
  const std::string nt = kAdminNt;
  return {
      {"pwdump with a domain", Pwdump("CORP\\alice", kEmptyLm, nt), true, "CORP\\alice", "alice",
       kNow, false, false, false, nt},
      {"pwdump without a domain", Pwdump("alice", kEmptyLm, nt), true, "alice", "alice", kNow,
       false, false, false, nt},
      {"a DNS domain", Pwdump("corp.example.com\\bob", kEmptyLm, nt), true,
       "corp.example.com\\bob", "bob", kNow, false, false, false, nt},
      {"upper-case hex", Pwdump("alice", Upper(kEmptyLm), Upper(nt)), true, "alice", "alice", kNow,
       false, false, false, nt},
      {"an LM hash stored", Pwdump("alice", kSomeLm, nt), true, "alice", "alice", kNow, false,
       false, true, nt},
      {"the older tools' empty value for LM", Pwdump("alice", "NO PASSWORD*********************", nt),
       true, "alice", "alice", kNow, false, false, false, nt},
      {"the status suffix, enabled", Pwdump("alice", kEmptyLm, nt) + " (status=Enabled)", true,
       "alice", "alice", kNow, false, false, false, nt},
      {"the status suffix, disabled", Pwdump("alice", kEmptyLm, nt) + " (status=Disabled)", true,
       "alice", "alice", kNow, false, true, false, nt},
      {"pwdLastSet, then the status",
       Pwdump("alice", kEmptyLm, nt) + " (pwdLastSet=2024-03-01 09:15) (status=Disabled)", true,
       "alice", "alice", kNow, false, true, false, nt},
      {"pwdLastSet alone", Pwdump("alice", kEmptyLm, nt) + " (pwdLastSet=never)", true, "alice",
       "alice", kNow, false, false, false, nt},
      {"a history entry", Pwdump("CORP\\alice_history0", kEmptyLm, nt), true, "CORP\\alice",
       "alice", 0, false, false, false, nt},
      {"history 12", Pwdump("alice_history12", kEmptyLm, nt), true, "alice", "alice", 12, false,
       false, false, nt},
      {"a computer", Pwdump("CORP\\WS01$", kEmptyLm, nt), true, "CORP\\WS01$", "WS01$", kNow, true,
       false, false, nt},
      {"a computer's history", Pwdump("WS01$_history1", kEmptyLm, nt), true, "WS01$", "WS01$", 1,
       true, false, false, nt},
      {"hashcat's form", "alice:" + nt, true, "alice", "alice", kNow, false, false, false, nt},
      {"hashcat's form, a domain, upper case", "CORP\\alice:" + Upper(nt), true, "CORP\\alice",
       "alice", kNow, false, false, false, nt},
      {"trailing blanks", Pwdump("alice", kEmptyLm, nt) + "  \t", true, "alice", "alice", kNow,
       false, false, false, nt},
      {"every character a name may hold",
       Pwdump("CORP\\a b.c-d_e'f!#%&(){}^~`@$x", kEmptyLm, nt), true,
       "CORP\\a b.c-d_e'f!#%&(){}^~`@$x", "a b.c-d_e'f!#%&(){}^~`@$x", kNow, false, false, false,
       nt},
      {"a name with a comma and a quote", "o'neil, \"jr\":" + nt, true, "o'neil, \"jr\"",
       "o'neil, \"jr\"", kNow, false, false, false, nt},
      {"non-ASCII letters", Pwdump("\xC3\x89milie_\xCE\xB1\xE6\x9D\xB1", kEmptyLm, nt), true,
       "\xC3\x89milie_\xCE\xB1\xE6\x9D\xB1", "\xC3\x89milie_\xCE\xB1\xE6\x9D\xB1", kNow, false,
       false, false, nt},
      {"a name ending in _history with no number", Pwdump("x_history", kEmptyLm, nt), true,
       "x_history", "x_history", kNow, false, false, false, nt},
      // Lines that are no account: counted, never shown.
      {"no colon", "alice " + nt, false},
      {"an empty name", ":" + nt, false},
      {"an empty user after the domain", "CORP\\:" + nt, false},
      {"a hash one digit short", "alice:" + nt.substr(1), false},
      {"a hash one digit long", "alice:" + nt + "0", false},
      {"a hash with a non-hex digit", "alice:" + nt.substr(1) + "g", false},
      {"a RID that is not a number", "alice:11a4:" + std::string(kEmptyLm) + ":" + nt + ":::", false},
      {"no RID", "alice::" + std::string(kEmptyLm) + ":" + nt + ":::", false},
      {"a short LM", "alice:500:" + std::string(kEmptyLm).substr(2) + ":" + nt + ":::", false},
      {"the NT hash cut short", "alice:500:" + std::string(kEmptyLm) + ":" + nt.substr(4), false},
      {"a control character in the name", "al\x01ice:" + nt, false},
      {"a NUL byte", std::string("alice\0:", 7) + nt, false},
      {"a name holding only the history suffix", Pwdump("_history0", kEmptyLm, nt), false},
  };
}

TEST(ExportLine, EachFormAndEachMalformedLine) {
  for (const Row &row : Rows()) {
    SCOPED_TRACE(row.what);
    Collect sink;
    ExportReader reader(sink);
    const std::string text = row.line + "\n";
    reader.Add(reinterpret_cast<const unsigned char *>(text.data()), text.size());
    reader.Finish();
    if (!row.account) {
      EXPECT_EQ(sink.seen.size(), 0u);
      EXPECT_EQ(sink.malformed, std::vector<uint64_t>{1});
      continue;
    }
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.malformed.size(), 0u);
    const Seen &seen = sink.seen[0];
    EXPECT_EQ(seen.name, row.name);
    EXPECT_EQ(seen.name.substr(seen.user_offset), row.user);
    EXPECT_EQ(seen.history, row.history);
    EXPECT_EQ(seen.computer, row.computer);
    EXPECT_EQ(seen.disabled, row.disabled);
    EXPECT_EQ(seen.lm, row.lm);
    EXPECT_EQ(seen.nt, row.nt);
  }
}

TEST(ExportLine, TheEmptyValueForNtIsTheEmptyPassword) {
  Collect sink;
  ExportReader reader(sink);
  const std::string text = Pwdump("guest", kEmptyLm, "NO PASSWORD*********************") + "\n";
  reader.Add(reinterpret_cast<const unsigned char *>(text.data()), text.size());
  reader.Finish();
  ASSERT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(sink.seen[0].nt, "31d6cfe0d16ae931b73c59d7e0c089c0");
  EXPECT_EQ(sink.seen[0].nt, Hex(EmptyPasswordHash()));
}

// Every line of the table in one export, concatenated, with CR LF, blank lines, a byte-order
// mark, no end on the last line, and handed over in chunks of every size from 1 byte.
TEST(ExportLine, ConcatenatedExportsInChunksOfAnySize) {
  const std::vector<Row> rows = Rows();
  std::string text = "\xEF\xBB\xBF";
  std::vector<uint64_t> expected_lines, expected_malformed;
  uint64_t line = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    text += rows[i].line + (i % 2 ? "\r\n" : "\n");
    ++line;
    (rows[i].account ? expected_lines : expected_malformed).push_back(line);
    if (i % 5 == 0) {
      text += i % 10 ? "\r\n" : "  \n";  // blank lines: neither accounts nor malformed
      ++line;
    }
  }
  text += "last:" + std::string(kAdminNt);  // no line end
  expected_lines.push_back(++line);
  for (size_t parts : {size_t(1), size_t(3), size_t(8)})
  for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(64), size_t(4096), text.size()}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk) + " in " + std::to_string(parts) + " parts");
    Collect sink;
    Feed(text, chunk, sink, parts);
    std::vector<uint64_t> lines;
    for (const Seen &seen : sink.seen) lines.push_back(seen.line);
    EXPECT_EQ(lines, expected_lines);
    EXPECT_EQ(sink.malformed, expected_malformed);
    ASSERT_FALSE(sink.seen.empty());
    EXPECT_EQ(sink.seen.front().name, "CORP\\alice");  // the byte-order mark skipped
    EXPECT_EQ(sink.seen.back().name, "last");
  }
}

// A line longer than any account line is one malformed line, however long and however cut.
TEST(ExportLine, AnOverlongLineIsOneMalformedLine) {
  const std::string good = "alice:" + std::string(kAdminNt) + "\n";
  const std::string overlong(3 * kMaxExportLineBytes + 17, 'x');
  const std::string text = good + overlong + "\n" + good + overlong;
  for (size_t parts : {size_t(1), size_t(4)})
  for (size_t chunk : {size_t(1000), size_t(kMaxExportLineBytes), text.size()}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk) + " in " + std::to_string(parts) + " parts");
    Collect sink;
    Feed(text, chunk, sink, parts);
    EXPECT_EQ(sink.seen.size(), 2u);
    EXPECT_EQ(sink.malformed, (std::vector<uint64_t>{2, 4}));
  }
}

// A name in code page 1252, as a tool that took the system's ANSI code page writes it, is shown
// as the same letters in UTF-8; a UTF-8 name stays as it is.
TEST(ExportLine, NamesAreShownAsUtf8) {
  EXPECT_EQ(NameAsUtf8(reinterpret_cast<const unsigned char *>("\xC9milie"), 6), "\xC3\x89milie");
  EXPECT_EQ(NameAsUtf8(reinterpret_cast<const unsigned char *>("\xC3\x89milie"), 7),
            "\xC3\x89milie");
}

TEST(ExportLine, OwnNameAsWrittenAndInLowerCase) {
  HashEntry written, lower;
  ASSERT_TRUE(OwnNameHashes("\xC3\x89milie.Brun", &written, &lower));
  std::u16string units = u"\u00C9milie.Brun";
  EXPECT_EQ(Hex(written), Hex(NtHashOf(units)));
  EXPECT_EQ(Hex(lower), Hex(NtHashOf(u"\u00E9milie.brun")));
  ASSERT_TRUE(OwnNameHashes("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", &written, &lower));  // Иван
  EXPECT_EQ(Hex(lower), Hex(NtHashOf(u"\u0438\u0432\u0430\u043D")));
  EXPECT_FALSE(OwnNameHashes(std::string(300, 'a'), &written, &lower));
}

}  // namespace
