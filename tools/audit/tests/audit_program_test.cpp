// The native lexsieve audit, run as its own process as an administrator runs it: its findings on
// random exports, stores and word lists against a plain oracle (sets and maps of the inputs) in
// each of its forms; no hash and no matched word in any byte it writes, nor any file left; and
// what it makes of input that is no export.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hash_store/tests/store_writer.h"
#include "tests/common/scratch_folder.h"
#include "tools/lexsieve/verb.h"
#include "hash_store/hash_text.h"
#include "hash_store/tests/store_oracle.h"
#include "tools/common/tests/json_reader.h"

namespace {

struct AuditRun {
  int status;
  std::string out, err;
};

// The native lexsieve with ARGUMENTS..., its standard output and error in files of their own (not in
// the folder of the inputs, whose names the test compares before and after).
AuditRun Native(const std::vector<std::string> &arguments, rlim_t address_space = 0) {
  char out_name[] = "/tmp/audit-out-XXXXXX", err_name[] = "/tmp/audit-err-XXXXXX";
  const int out = mkstemp(out_name), err = mkstemp(err_name);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    dup2(err, 2);
    if (address_space != 0) {
      const rlimit limit = {address_space, address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char *> argv = {const_cast<char *>(LEXSIEVE_NATIVE_PROGRAM)};
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  AuditRun run = {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(out_name),
             ReadFile(err_name)};
  close(out);
  close(err);
  unlink(out_name);
  unlink(err_name);
  return run;
}

AuditRun Audit(std::vector<std::string> arguments, rlim_t address_space = 0) {
  arguments.insert(arguments.begin(), "audit");
  return Native(arguments, address_space);
}

std::string Hex(const HashEntry &hash, bool upper) {
  std::string text = HexOf(hash);
  if (upper) {
    for (char &c : text) c = char(toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

HashEntry Nt(const std::string &ascii) {
  return NtHashOf(std::u16string(ascii.begin(), ascii.end()));
}

HashEntry RandomHash(std::mt19937_64 &random) {
  HashEntry hash;
  for (unsigned char &byte : hash.bytes) byte = static_cast<unsigned char>(random());
  return hash;
}

HashEntry RandomHashFor(unsigned seed) {
  std::mt19937_64 random(seed);
  return RandomHash(random);
}

std::string Lower(std::string text) {
  for (char &c : text) c = char(tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Account {
  std::string name;  // as written, with the domain
  std::string user;
  uint32_t history;  // UINT32_MAX: current
  bool computer, disabled;
  std::string lm;    // hex
  HashEntry nt;
};

struct Expected {
  bool breached, empty, lm, own_name, shared;
  int list;  // 0 none, else 1 + the first list's index
};

const char kEmptyLm[] = "aad3b435b51404eeaad3b435b51404ee";

// A random domain: some accounts with a word of a list as password, some with a stored hash, the
// empty password, their own name, LM hashes, groups of every size from 2 to 7, computers,
// history entries and disabled accounts; the store and two word lists beside it.
struct Scenario {
  std::vector<Account> accounts;
  std::vector<std::vector<std::string>> lists;  // words
  std::set<HashEntry> stored;
  std::set<std::string> matched_words;  // the words some account has

  explicit Scenario(unsigned seed) {
    std::mt19937_64 random(seed);
    lists.resize(2);
    for (int i = 0; i < 200; ++i) lists[i % 2].push_back("Word" + std::to_string(seed) + "-" + std::to_string(i));
    lists[1].push_back(lists[0][3]);  // in both: the first list is named
    for (int i = 0; i < 3000; ++i) stored.insert(RandomHash(random));
    std::vector<HashEntry> stored_list(stored.begin(), stored.end());
    int group = 0;
    for (int i = 0; i < 260; ++i) {
      Account a;
      a.user = (i % 9 == 0 ? "Adm" : "user") + std::to_string(i);
      a.name = (i % 4 == 0 ? "CORP\\" : "") + a.user;
      a.history = UINT32_MAX;
      a.computer = i % 23 == 0;
      if (a.computer) {
        a.user += "$";
        a.name += "$";
      }
      a.disabled = i % 11 == 0;
      a.lm = i % 13 == 0 ? Hex(RandomHash(random), i % 2) : kEmptyLm;
      switch (i % 10) {
        case 0: {
          const std::string &word = lists[i % 20 == 0][random() % 100];
          a.nt = Nt(word);
          matched_words.insert(word);
          break;
        }
        case 1: a.nt = stored_list[random() % stored_list.size()]; break;
        case 2: a.nt = i % 20 == 2 ? stored_list.front() : stored_list.back(); break;
        case 3: {  // one bit from a stored hash: not breached
          a.nt = stored_list[random() % stored_list.size()];
          a.nt.bytes[15] ^= 1;
          break;
        }
        case 4: a.nt = Nt(""); break;
        case 5: a.nt = Nt(i % 20 == 5 ? a.user : Lower(a.user)); break;
        default: a.nt = RandomHash(random);
      }
      accounts.push_back(a);
      if (i % 37 == 6) {  // a group of 2 to 7 of one random password
        const HashEntry shared = RandomHash(random);
        accounts.back().nt = shared;
        for (int member = 1; member < 2 + group % 6; ++member) {
          Account other = a;
          other.user = "g" + std::to_string(group) + "m" + std::to_string(member);
          other.name = other.user;
          other.computer = false;
          other.nt = shared;
          accounts.push_back(other);
        }
        ++group;
      }
      if (i % 8 == 3) {  // history entries, one of them breached, one the word of a list
        for (uint32_t h = 0; h < 2; ++h) {
          Account old = a;
          old.history = h;
          old.nt = h == 0 ? stored_list[random() % stored_list.size()] : Nt(lists[0][7]);
          accounts.push_back(old);
        }
        matched_words.insert(lists[0][7]);
      }
    }
  }

  // The export: pwdump lines and hashcat's lines, with the suffixes, hex in either case.
  std::string Export() const {
    std::string text;
    for (size_t i = 0; i < accounts.size(); ++i) {
      const Account &a = accounts[i];
      const std::string name = a.history == UINT32_MAX ? a.name : a.name + "_history" + std::to_string(a.history);
      const bool upper = i % 3 == 0;
      if (i % 5 == 4 && a.lm == kEmptyLm && !a.disabled) {
        text += name + ":" + Hex(a.nt, upper) + "\n";
      } else {
        text += name + ":" + std::to_string(1000 + i) + ":" + a.lm + ":" + Hex(a.nt, upper) + ":::";
        if (i % 2) text += " (pwdLastSet=2024-01-0" + std::to_string(i % 9) + " 10:0" + std::to_string(i % 7) + ")";
        text += a.disabled ? " (status=Disabled)" : (i % 3 ? " (status=Enabled)" : "");
        text += i % 4 ? "\n" : "\r\n";
      }
    }
    return text;
  }

  std::string ListText(size_t list) const {
    std::string text;
    for (const std::string &word : lists[list]) text += word + "\n";
    return text;
  }

  std::vector<unsigned char> Store() const {
    std::vector<StoreHash> hashes;
    for (const HashEntry &hash : stored) {
      StoreHash entry;
      std::copy(hash.bytes, hash.bytes + 16, entry.begin());
      hashes.push_back(entry);
    }
    return WriteStore(hashes);
  }

  // What each account should be found to be, computed the plain way.
  std::map<std::pair<std::string, uint32_t>, Expected> Oracle(bool computers, bool history) const {
    std::map<HashEntry, int> first_list;
    for (size_t l = lists.size(); l-- > 0;) {
      for (const std::string &word : lists[l]) first_list[Nt(word)] = int(l + 1);
    }
    std::map<HashEntry, int> current_holders;
    for (const Account &a : accounts) {
      if (a.history == UINT32_MAX && (computers || !a.computer)) ++current_holders[a.nt];
    }
    std::map<std::pair<std::string, uint32_t>, Expected> expected;
    for (const Account &a : accounts) {
      if ((a.computer && !computers) || (a.history != UINT32_MAX && !history)) continue;
      Expected e;
      e.breached = stored.count(a.nt) > 0;
      e.empty = a.nt == Nt("");
      e.lm = a.lm != kEmptyLm;
      e.own_name = a.nt == Nt(a.user) || a.nt == Nt(Lower(a.user));
      e.shared = a.history == UINT32_MAX && current_holders[a.nt] >= 2;
      e.list = first_list.count(a.nt) ? first_list.at(a.nt) : 0;
      expected[{a.name, a.history}] = e;
    }
    return expected;
  }
};

std::string Describe(const Expected &e) {
  return std::string("breached ") + (e.breached ? "1" : "0") + " empty " + (e.empty ? "1" : "0") +
         " lm " + (e.lm ? "1" : "0") + " own_name " + (e.own_name ? "1" : "0") + " shared " +
         (e.shared ? "1" : "0") + " list " + std::to_string(e.list);
}

bool Any(const Expected &e) { return e.breached || e.empty || e.lm || e.own_name || e.shared || e.list; }

class AuditProgram : public ::testing::Test {
 protected:
  void Write(const Scenario &scenario) {
    WriteFile(folder / "export.txt", scenario.Export());
    WriteFile(folder / "first.txt", scenario.ListText(0));
    WriteFile(folder / "second.txt", scenario.ListText(1));
    const std::vector<unsigned char> store = scenario.Store();
    WriteFile(folder / "allhashes", std::string(store.begin(), store.end()));
  }
  std::vector<std::string> Inputs(const std::vector<std::string> &options) {
    std::vector<std::string> arguments = {"--store", folder / "allhashes", "--words",
                                          folder / "first.txt", "--words", folder / "second.txt"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(folder / "export.txt");
    return arguments;
  }
  Scratch folder{"audit-test"};
};

// The JSON document's accounts against the oracle, with and without computers and history.
TEST_F(AuditProgram, JsonFindingsAgreeWithTheOracle) {
  for (unsigned seed : {1u, 2u, 3u}) {
    Scenario scenario(seed);
    Write(scenario);
    for (int options = 0; options < 4; ++options) {
      const bool computers = options & 1, history = options & 2;
      SCOPED_TRACE("seed " + std::to_string(seed) + (computers ? " --computers" : "") +
                   (history ? " --history" : ""));
      std::vector<std::string> flags = {"--json"};
      if (computers) flags.push_back("--computers");
      if (history) flags.push_back("--history");
      const AuditRun run = Audit(Inputs(flags));
      EXPECT_EQ(run.status, 1) << run.err;
      JsonValue document;
      std::string error;
      ASSERT_TRUE(ReadJson(run.out, &document, &error)) << error;
      ASSERT_NE(document.Find("format"), nullptr);
      EXPECT_EQ(document.Find("format")->number, 1u);
      const auto oracle = scenario.Oracle(computers, history);
      std::map<std::pair<std::string, uint32_t>, Expected> found;
      for (const JsonValue &item : document.Find("accounts")->items) {
        Expected e;
        e.breached = item.Find("breached")->boolean;
        e.empty = item.Find("empty")->boolean;
        e.lm = item.Find("lm")->boolean;
        e.own_name = item.Find("own_name")->boolean;
        e.shared = item.Find("shared_group")->kind == JsonValue::Kind::kNumber;
        const JsonValue *listed = item.Find("listed");
        e.list = listed->kind == JsonValue::Kind::kNull ? 0
                 : listed->text == folder / "first.txt" ? 1 : 2;
        const JsonValue *h = item.Find("history");
        found[{item.Find("name")->text,
               h->kind == JsonValue::Kind::kNull ? UINT32_MAX : uint32_t(h->number)}] = e;
      }
      size_t with_finding = 0;
      for (const auto &entry : oracle) {
        if (!Any(entry.second)) {
          EXPECT_EQ(found.count(entry.first), 0u) << entry.first.first;
          continue;
        }
        ++with_finding;
        ASSERT_EQ(found.count(entry.first), 1u) << entry.first.first;
        EXPECT_EQ(Describe(found[entry.first]), Describe(entry.second))
            << entry.first.first << " " << entry.first.second;
      }
      EXPECT_EQ(found.size(), with_finding);
      // The groups: each of the oracle's, with its members, largest first.
      std::map<HashEntry, std::set<std::string>> groups;
      for (const Account &a : scenario.accounts) {
        if (a.history == UINT32_MAX && (computers || !a.computer)) groups[a.nt].insert(a.name);
      }
      std::multiset<std::set<std::string>> expected_groups, found_groups;
      for (const auto &group : groups) {
        if (group.second.size() >= 2) expected_groups.insert(group.second);
      }
      size_t last_size = SIZE_MAX;
      for (const JsonValue &group : document.Find("shared_groups")->items) {
        std::set<std::string> members;
        for (const JsonValue &member : group.Find("members")->items) members.insert(member.text);
        EXPECT_LE(members.size(), last_size);
        last_size = members.size();
        found_groups.insert(members);
      }
      EXPECT_EQ(found_groups, expected_groups);
    }
  }
}

std::vector<std::string> CsvRow(const std::string &line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// One row per account audited, a column per finding, RFC 4180 quoting, a byte-order mark.
TEST_F(AuditProgram, CsvRowsAgreeWithTheOracle) {
  Scenario scenario(4);
  // Names that need quoting: a comma, a quote, non-ASCII letters.
  Account odd = scenario.accounts[7];
  odd.name = odd.user = "O'Neil, \"Jr\" \xC3\x89mile";
  odd.nt = Nt("");
  scenario.accounts.push_back(odd);
  Write(scenario);
  const AuditRun run = Audit(Inputs({"--csv", "--history"}));
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_EQ(run.out.compare(0, 3, "\xEF\xBB\xBF"), 0);
  std::istringstream lines(run.out.substr(3));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "account,entry,disabled,computer,breached,listed,empty,lm,shared_group,own_name\r");
  const auto oracle = scenario.Oracle(false, true);
  size_t rows = 0;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    const std::vector<std::string> f = CsvRow(line);
    ASSERT_EQ(f.size(), 10u) << line;
    const uint32_t history = f[1] == "current" ? UINT32_MAX : uint32_t(std::stoul(f[1].substr(7)));
    ASSERT_EQ(oracle.count({f[0], history}), 1u) << f[0];
    Expected e;
    e.breached = f[4] == "yes";
    e.list = f[5].empty() ? 0 : f[5] == folder / "first.txt" ? 1 : 2;
    e.empty = f[6] == "yes";
    e.lm = f[7] == "yes";
    e.shared = !f[8].empty();
    e.own_name = f[9] == "yes";
    EXPECT_EQ(Describe(e), Describe(oracle.at({f[0], history}))) << f[0];
    ++rows;
  }
  EXPECT_EQ(rows, oracle.size());
  EXPECT_NE(run.out.find("\"O'Neil, \"\"Jr\"\" \xC3\x89mile\",current"), std::string::npos);
}

// Every byte of each form, and of standard error, holds none of the export's hashes (in either
// case) nor any word that an account has; the run leaves no file behind.
TEST_F(AuditProgram, NoSecretOut) {
  Scenario scenario(5);
  Write(scenario);
  // An export read as UTF-16 too, and malformed lines that hold hashes.
  std::string utf16 = "\xFF\xFE";
  for (char c : scenario.Export() + "garbage " + Hex(scenario.accounts[0].nt, false) + "\n") {
    utf16 += c;
    utf16 += '\0';
  }
  WriteFile(folder / "export16.txt", utf16);
  const std::set<std::string> before = folder.Names();
  std::vector<std::string> secrets(scenario.matched_words.begin(), scenario.matched_words.end());
  for (const Account &a : scenario.accounts) {
    secrets.push_back(Hex(a.nt, false));
    secrets.push_back(Hex(a.nt, true));
    if (a.lm != kEmptyLm) secrets.push_back(a.lm);
  }
  for (const char *form : {"", "--json", "--csv"}) {
    SCOPED_TRACE(std::string("form ") + form);
    std::vector<std::string> arguments = Inputs({"--history", "--computers"});
    if (*form) arguments.insert(arguments.begin(), form);
    arguments.push_back(folder / "export16.txt");
    const AuditRun run = Audit(arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("export16.txt:" + std::to_string(scenario.accounts.size() + 1) + ":"),
              std::string::npos) << run.err;
    for (const std::string &secret : secrets) {
      EXPECT_EQ(run.out.find(secret), std::string::npos) << "standard output holds " << secret;
      EXPECT_EQ(run.err.find(secret), std::string::npos) << "standard error holds " << secret;
    }
    EXPECT_EQ(folder.Names(), before);
    const std::string reminder = "delete it, and every copy of it";
    EXPECT_NE((*form ? run.err : run.out).find(reminder), std::string::npos);
  }
}

// The person's report: the summary first, then the sections, the reminder last.
TEST_F(AuditProgram, TheReportForAPerson) {
  WriteFile(folder / "export.txt",
        "CORP\\alice:1001:aad3b435b51404eeaad3b435b51404ee:" + Hex(Nt("Summer2024"), false) +
            ":::\nCORP\\bob:" + Hex(Nt("bob"), true) + "\nCORP\\carol:" + Hex(Nt(""), false) +
            "\nWS01$:" + Hex(Nt("x"), false) + "\nCORP\\dave_history0:" + Hex(Nt("y"), false) +
            "\nnot a line\n");
  WriteFile(folder / "words.txt", "Summer2024\n");
  const AuditRun run = Audit({"--words", folder / "words.txt", folder / "export.txt"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> in_order = {
      "lexsieve audit: read 1 export, 6 lines; audited 3 accounts",
      "left out: 1 computer account (--computers audits them)",
      "left out: 1 history entry (--history audits them)",
      "skipped: 1 malformed line",
      "word list " + folder / "words.txt" + ": 1 line hashed; the password of 1 account",
      "  listed    1 account",
      "  empty     1 account",
      "  own_name  1 account",
      "listed: 1 account, the password is a line of a word list\n  CORP\\alice: " + folder / "words.txt",
      "empty: 1 account, the empty password\n  CORP\\carol",
      "own_name: 1 account, the password is the account's own name\n  CORP\\bob",
      "The export holds the accounts' password equivalents"};
  size_t at = 0;
  for (const std::string &text : in_order) {
    const size_t found = run.out.find(text, at);
    EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << text << "\n" << run.out;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(run.out.back(), '\n');
  EXPECT_EQ(run.out.rfind('\n', run.out.size() - 2), run.out.rfind("\nThe export holds"));
  EXPECT_NE(run.err.find("export.txt:6: skipped"), std::string::npos) << run.err;
}

// What the program makes of input that is no export, of a bad store, and of a command line it
// cannot use; each said, with the documented status, nothing of the content echoed.
TEST_F(AuditProgram, InputThatIsNoExport) {
  Scenario scenario(6);
  Write(scenario);
  WriteFile(folder / "clean.txt", "alice:" + Hex(RandomHashFor(1), false) + "\n");
  std::string binary;
  std::mt19937 random(9);
  for (int i = 0; i < 100000; ++i) binary += char(random());
  WriteFile(folder / "binary", binary);
  WriteFile(folder / "empty", "");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((folder / "folder").c_str(), 0700), 0);
  const std::string good = ReadFile(folder / "allhashes");
  WriteFile(folder / "cut-store", good.substr(0, good.size() - 16));
  WriteFile(folder / "not-a-store", "not a store at all");
  const std::vector<unsigned char> old = WriteFlawedStore({StoreHash()}, StoreFlaw::kOldFormat);
  WriteFile(folder / "old-store", std::string(old.begin(), old.end()));
  const std::string store = folder / "allhashes", words = folder / "first.txt";
  const struct {
    const char *what;
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {"no finding", {"--store", store, folder / "clean.txt"}, 0, ""},
      {"binary", {"--store", store, folder / "binary"}, 2, "no account line in the exports"},
      {"empty", {"--store", store, folder / "empty"}, 2, "no account line in the exports"},
      {"a FIFO", {"--store", store, folder / "fifo"}, 2, "not a regular file"},
      {"a folder", {"--store", store, folder / "folder"}, 2, "a directory, not a file"},
      {"missing", {"--store", store, folder / "missing"}, 2, "No such file"},
      {"a store cut short", {"--store", folder / "cut-store", folder / "clean.txt"}, 2,
       "is damaged"},
      {"no store", {"--store", folder / "not-a-store", folder / "clean.txt"}, 2,
       "is not a breached-password store"},
      {"a store of the earlier format", {"--store", folder / "old-store", folder / "clean.txt"}, 2,
       "is a store of format version 1, built by an earlier Lexsieve, which LexsieveHashes.dll no "
       "longer reads: build it again with lexsieve build-hashes"},
      {"no store and no list", {folder / "clean.txt"}, kUsageError, "no store and no word list"},
      {"no export", {"--store", store}, kUsageError, "no EXPORT given"},
      {"two forms", {"--json", "--csv", "--words", words, folder / "clean.txt"}, kUsageError,
       "one form at a time"},
      {"an unknown option", {"--stor", store, folder / "clean.txt"}, kUsageError,
       "unknown option --stor"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.what);
    const AuditRun run = Audit(row.arguments);
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("alice"), std::string::npos) << run.err;
  }
}

void CollectKeys(const JsonValue &value, std::set<std::string> *keys) {
  for (const auto &member : value.members) {
    keys->insert(member.first);
    CollectKeys(member.second, keys);
  }
  for (const JsonValue &item : value.items) CollectKeys(item, keys);
}

// audit --help, and help audit, name every key of the JSON document and every CSV column.
TEST_F(AuditProgram, TheHelpNamesEveryKeyAndColumn) {
  Scenario scenario(7);
  Write(scenario);
  const AuditRun json = Audit(Inputs({"--json", "--history"}));
  JsonValue document;
  std::string error;
  ASSERT_TRUE(ReadJson(json.out, &document, &error)) << error;
  std::set<std::string> keys;
  CollectKeys(document, &keys);
  EXPECT_GT(keys.size(), 30u);
  const AuditRun help = Audit({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const std::string &key : keys) {
    EXPECT_NE(help.out.find(key), std::string::npos) << key << " is not in the help";
  }
  for (const char *column : {"account", "entry", "disabled", "computer", "breached", "listed",
                             "empty", "lm", "shared_group", "own_name"}) {
    EXPECT_NE(help.out.find(column), std::string::npos) << column;
  }
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  EXPECT_EQ(Native({"help", "audit"}).out, help.out) << "help audit is audit --help";
}

// An audit-only store (the package logs what it would refuse) still holds breached hashes.
TEST_F(AuditProgram, AnAuditOnlyStoreIsAuditedAgainst) {
  const HashEntry breached = Nt("Winter2025");
  StoreHash stored;
  std::copy(breached.bytes, breached.bytes + 16, stored.begin());
  const std::vector<unsigned char> store = WriteStore({stored}, 0, kStoreModeAudit);
  WriteFile(folder / "audit-store", std::string(store.begin(), store.end()));
  WriteFile(folder / "export.txt", "bob:" + Hex(breached, false) + "\n");
  const AuditRun text = Audit({"--store", folder / "audit-store", folder / "export.txt"});
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(text.out.find("1 entry (an audit-only store)"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("breached: 1 account, the password is in the breached-password "
                          "store\n  bob\n"),
            std::string::npos)
      << text.out;
  const AuditRun json = Audit({"--json", "--store", folder / "audit-store", folder / "export.txt"});
  EXPECT_NE(json.out.find("\"mode\":\"audit\""), std::string::npos) << json.out;
}

// One line of 10^8 bytes between two accounts: one malformed line, both accounts read, in a
// fixed memory (the address space bounded where no sanitizer needs it whole).
TEST_F(AuditProgram, OneLineOfAHundredMillionBytes) {
  {
    std::ofstream file(folder / "long.txt", std::ios::binary);
    file << "alice:" << Hex(Nt(""), false) << "\n";
    const std::string piece(1 << 20, 'A');
    for (int i = 0; i < 95; ++i) file << piece;
    file << std::string(100000000 - 95 * (1 << 20), 'B') << "\nbob:" << Hex(Nt("bob"), false)
         << "\n";
  }
  WriteFile(folder / "words.txt", "x\n");
#ifdef LEXSIEVE_SANITIZED
  const rlim_t limit = 0;
#else
  const rlim_t limit = rlim_t(256) << 20;
#endif
  const AuditRun run = Audit({"--words", folder / "words.txt", "--json", folder / "long.txt"}, limit);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("long.txt:2: skipped"), std::string::npos) << run.err;
  JsonValue document;
  std::string error;
  ASSERT_TRUE(ReadJson(run.out, &document, &error)) << error;
  EXPECT_EQ(document.Find("malformed")->number, 1u);
  EXPECT_EQ(document.Find("current")->Find("accounts")->number, 2u);
  EXPECT_EQ(run.err.find("AAAA"), std::string::npos);
}

}  // namespace
