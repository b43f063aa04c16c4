// lexsieve audit as an administrator runs it on Windows: the store and the word list taken from
// the system directory where none is named, and the 32-bit program on 64-bit Windows, which is
// shown SysWOW64's files, refusing to take them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "hash_store/tests/store_writer.h"
#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/lexsieve/verb.h"
#include "hash_store/hash_text.h"
#include "hash_store/tests/store_oracle.h"

namespace {

std::string Hex(const HashEntry &hash) {
  std::string text = HexOf(hash);
  for (char &c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}

HashEntry Nt(const std::u16string &password) { return NtHashOf(password); }

// A store of the hash of "Winter2025" and of a few others, written where the package reads it.
void WriteSystemStore() {
  std::vector<StoreHash> hashes;
  for (const std::u16string &password : {u"Winter2025", u"a", u"b"}) {
    const HashEntry hash = Nt(password);
    StoreHash stored;
    std::copy(hash.bytes, hash.bytes + 16, stored.begin());
    hashes.push_back(stored);
  }
  const std::vector<unsigned char> store = WriteStore(hashes);
  ASSERT_TRUE(WriteWholeFile(HashStorePath(), std::string(store.begin(), store.end())));
}

class AuditProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    export_ = WriteScratchFile("audit-export",
                               "CORP\\alice:1104:aad3b435b51404eeaad3b435b51404ee:" +
                                   Hex(Nt(u"Summer2024")) + ":::\r\nCORP\\bob:" +
                                   Hex(Nt(u"Winter2025")) + "\r\n");
  }
  void TearDown() override {
    DeleteFileA(export_.c_str());
    DeleteFileA(HashStorePath().c_str());
    DeleteWordList();
  }
  std::string export_;
};

TEST_F(AuditProgram, TakesTheSystemDirectorysStoreAndListWhereNoneIsNamed) {
  WriteSystemStore();
  WriteWordList("Summer2024\n");
  const ProgramRun run = RunLexsieve("audit " + export_);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_code, 1u) << run.err;
  for (const std::string &line :
       {"store " + HashStorePath() + ": 3 entries", "word list " + WordListPath() + ": 1 line",
        std::string("breached: 1 account, the password is in the breached-password store\n"
                    "  CORP\\bob\n"),
        "listed: 1 account, the password is a line of a word list\n  CORP\\alice: " +
            WordListPath() + "\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in:\n" << run.out;
  }
  // The CSV's own CR LF, written as they are: the runner makes each CR LF an LF, so a CR left
  // over would be one that the C runtime's text mode added.
  const ProgramRun csv = RunLexsieve("audit --csv " + export_);
  EXPECT_EQ(csv.exit_code, 1u) << csv.err;
  EXPECT_EQ(csv.out.rfind("\xEF\xBB\xBF" "account,entry,", 0), 0u) << csv.out;
  EXPECT_EQ(csv.out.find('\r'), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("\nCORP\\bob,current,no,no,yes,,no,no,,no\n"), std::string::npos)
      << csv.out;
  // Each default alone, where the other is not there.
  DeleteWordList();
  const ProgramRun store_only = RunLexsieve("audit --json " + export_);
  EXPECT_EQ(store_only.exit_code, 1u) << store_only.err;
  EXPECT_NE(store_only.out.find("\"word_lists\":[]"), std::string::npos) << store_only.out;
  DeleteFileA(HashStorePath().c_str());
  const ProgramRun neither = RunLexsieve("audit " + export_);
  EXPECT_EQ(neither.exit_code, DWORD(kUsageError));
  EXPECT_EQ(neither.out, "");
  EXPECT_NE(neither.err.find("the system directory holds neither allhashes nor allwords"),
            std::string::npos)
      << neither.err;
}

// help audit is audit --help, in the list of verbs' words.
TEST_F(AuditProgram, HelpAuditIsAuditsOwnHelp) {
  const ProgramRun help = RunLexsieve("audit --help");
  EXPECT_EQ(help.exit_code, 0u);
  EXPECT_EQ(help.out.rfind("usage: lexsieve audit [--store STORE]", 0), 0u) << help.out;
  EXPECT_EQ(RunLexsieve("help audit").out, help.out);
  EXPECT_NE(RunLexsieve("help").out.find("  audit [--store STORE]"), std::string::npos);
}

#if defined(__x86_64__)
// The x86 program in this 64-bit prefix is what a 32-bit program on 64-bit Windows sees: the
// store and the list it would take by default are SysWOW64's, not those of the 64-bit LSA. It
// says so in the other verbs' words and audits nothing; given both files by name, it needs no
// default and audits them.
TEST_F(AuditProgram, A32BitProgramOn64BitWindowsTakesNoDefault) {
  WriteSystemStore();
  WriteWordList("Summer2024\n");
  const std::string kWrongProgram =
      "this is the 32-bit lexsieve.exe on 64-bit Windows, which is shown SysWOW64 where it asks "
      "for the System32 that the 64-bit LSA loads from; run the x64 lexsieve.exe, from the x64 "
      "package (Lexsieve-x64.msi), at a 64-bit prompt";
  const std::string store = WriteScratchFile("audit-store", ReadWholeFile(HashStorePath()));
  const std::string list = WriteScratchFile("audit-list", "Summer2024\n");
  const RemovedAtEnd removed{list, store};
  const struct {
    std::string arguments;
    DWORD status;
    std::string err;
  } rows[] = {
      {"audit " + export_, 2, "lexsieve audit: nothing audited: " + kWrongProgram + "\n"},
      {"audit --store " + store + " " + export_, 2,
       "lexsieve audit: nothing audited: " + kWrongProgram + "\n"},
      {"audit --store " + store + " --words " + list + " " + export_, 1, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.arguments);
    const ProgramRun run = RunProgram("\"" LEXSIEVE_OTHER_PROGRAM "\" " + row.arguments, "");
    ASSERT_TRUE(run.started) << LEXSIEVE_OTHER_PROGRAM;
    EXPECT_EQ(run.exit_code, row.status) << run.out << run.err;
    if (row.status == 2) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, row.err);
    } else {
      EXPECT_NE(run.out.find("breached: 1 account"), std::string::npos) << run.out;
    }
  }
}
#endif

}  // namespace
