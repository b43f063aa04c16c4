// lexsieve build-hashes and update-hashes as their own processes under wine: the stores the
// builder writes against the plain oracle, with its sort in memory and through files; OUT named
// as an input under another spelling; update-hashes refusing a store with one entry out of order,
// cut short or with a changed digest, leaving allhashes as it was and nothing beside it, and
// putting a sound one in place, enforcing or audit-only; the store in place under any other name,
// or a store of its bytes, left as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/wine/program/hash_store_files.h"
#include "hash_store/store_format.h"
#include "hash_store/store_header.h"
#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/other_names.h"
#include "tools/common/counts.h"
#include "tools/lexsieve/verb.h"
#include "tools/lexsieve/build_hashes_verb.h"
#include "hash_store/hash_text.h"
#include "tests/common/same_items.h"
#include "tests/common/scoped_environment.h"

namespace {

TEST(BuildHashesProgram, StoresHoldTheUniqueWellFormedHashes) {
  std::set<HashEntry> expected;
  const std::string corpus = CorpusText(20000, 1, &expected);
  const std::string hashes = WriteScratchFile("corpus", corpus + "not a hash\r\n\r\n");
  // A words file: CR LF ends, UTF-8 and code page 1252 lines of the same password.
  const std::string words = WriteScratchFile("words", "letmein\r\ncaf\xC3\xA9\r\ncaf\xE9\r\n");
  expected.insert(NtHashOf(u"letmein"));
  expected.insert(NtHashOf(u"caf\u00E9"));
  const std::string store = TemporaryDirectory() + "\\store";
  const RemovedAtEnd removed{store};
  std::string first;
  for (const char *memory : {"", "4096"}) {
    SCOPED_TRACE(std::string("memory ") + (*memory ? memory : "default"));
    // For the programs this test starts.
    const ScopedEnvironment setting("LEXSIEVE_HASHES_MEMORY", *memory ? memory : nullptr);
    const ProgramRun run =
        RunLexsieve("build-hashes \"" + store + "\" \"" + hashes + "\" --words \"" + words + "\"");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    StoreFields fields = {};
    const std::string bytes = ReadWholeFile(store);
    EXPECT_EQ(CheckStoreBytes(bytes, expected, &fields), "");
    EXPECT_EQ(fields.word_lines, 3u);
    EXPECT_EQ(fields.malformed, 2u);
    EXPECT_EQ(fields.input_files, 2u);
    EXPECT_EQ(fields.duplicates, fields.hash_lines + 3 - (expected.size()));
    const size_t lines = size_t(std::count(corpus.begin(), corpus.end(), '\n'));
    EXPECT_NE(run.out.find(hashes + ":" + std::to_string(lines + 1) + ": skipped: not an NT hash"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(hashes + ":" + std::to_string(lines + 2) + ": skipped: empty line"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(Grouped(expected.size() + 1) + " entries"), std::string::npos)
        << run.out;
    if (first.empty()) first = bytes;
    EXPECT_PRED_FORMAT2(SameItems, bytes, first) << "the same inputs gave other bytes";
    EXPECT_EQ(FilesStartingWith(TemporaryDirectory(), "store"), "[store]");
  }
}

// A password line is bounded in UTF-16 code units, as Windows bounds a password: 128 emoji are
// 256 units and go in, 129 are 258 and are skipped with a reason that says what is counted.
TEST(BuildHashesProgram, BoundsAWordLineInUtf16CodeUnits) {
  std::string emoji128, emoji129;
  std::u16string units128;
  for (int i = 0; i < 128; ++i) {
    emoji128 += "\xF0\x9F\x98\x80";
    units128 += u"\xD83D\xDE00";
  }
  emoji129 = emoji128 + "\xF0\x9F\x98\x80";
  const std::string words = WriteScratchFile("long-words", emoji128 + "\n" + emoji129 + "\n");
  const std::string store = TemporaryDirectory() + "\\long-words-store";
  const RemovedAtEnd removed{words, store};
  const ProgramRun run = RunLexsieve("build-hashes \"" + store + "\" --words \"" + words + "\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_NE(run.out.find(words + ":2: skipped: longer than the 256 UTF-16 code units a Windows "
                                 "password can have (a character beyond U+FFFF, such as an "
                                 "emoji, takes two)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find(words + ":1: skipped"), std::string::npos) << run.out;
  StoreFields fields = {};
  EXPECT_EQ(CheckStoreBytes(ReadWholeFile(store), {NtHashOf(units128)}, &fields), "");
  EXPECT_EQ(fields.malformed, 1u);
}

TEST(BuildHashesProgram, RefusesOutNamedAsAnInput) {
  const std::string hashes = WriteScratchFile("out-input", "8846F7EAEE8FB117AD06BDD830B7586C\n");
  std::string upper = hashes;
  for (char &c : upper) c = char(toupper(c));
  const size_t slash = hashes.rfind('\\');
  const std::string dotted = hashes.substr(0, slash) + "\\.\\" + hashes.substr(slash + 1);
  for (const std::string &out : {hashes, upper, dotted, "\\\\?\\" + hashes}) {
    SCOPED_TRACE(out);
    const ProgramRun run = RunLexsieve("build-hashes \"" + out + "\" \"" + hashes + "\"");
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.err.find("is OUT itself"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(hashes), "8846F7EAEE8FB117AD06BDD830B7586C\n");
  }
}

// A build ended outright (TerminateProcess, which no handler of the program sees) while it sorts
// leaves no scratch file: they are opened to be deleted when closed, and the system closes them.
// Only the new store's file, made after the sort, would be left by an end at that later moment.
// An interruption the program does see, a console's Ctrl-C, removes that file too; wine delivers
// no console control event to a program without a console (GenerateConsoleCtrlEvent fails with
// error 12), so that removal is shown by the native tests, with SIGINT and SIGTERM.
TEST(BuildHashesProgram, ABuildEndedOutrightWhileItSortsLeavesNoScratchFile) {
  std::set<HashEntry> hashes;
  const std::string corpus = WriteScratchFile("ended-corpus", CorpusText(200000, 6, &hashes));
  const std::string directory = TemporaryDirectory();
  const std::string store = directory + "\\ended-store";
  const RemovedAtEnd removed{store};
  ASSERT_TRUE(WriteWholeFile(store, "the old store"));
  const ScopedEnvironment setting("LEXSIEVE_HASHES_MEMORY", "65536");
  bool seen = false;
  const ProcessEnd end = RunProcess(
      "\"" LEXSIEVE_PROGRAM "\" build-hashes \"" + store + "\" \"" + corpus + "\"", nullptr,
      [&](const PROCESS_INFORMATION &process) {
        for (int wait = 0; wait < 20000 && !seen; ++wait) {
          seen = FilesStartingWith(directory, "ended-store.").find(".sort") != std::string::npos;
          if (!seen && WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
        }
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
      });
  ASSERT_TRUE(end.started);
  EXPECT_TRUE(seen) << "no scratch file was seen while the build ran";
  EXPECT_EQ(end.exit_code, 99u) << "the build ended before it was ended";
  EXPECT_EQ(FilesStartingWith(directory, "ended-store"), "[ended-store]");
  EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(store), std::string("the old store"));
}

// A build ended outright while it writes its new store leaves that file beside OUT (the system
// runs no code of the program's on TerminateProcess): the next build to the same OUT removes the
// copies of runs no longer alive, says so, and keeps those of a run that is.
TEST(BuildHashesProgram, RemovesTheNewStoresThatEndedBuildsLeft) {
  const std::string hashes = WriteScratchFile("left-corpus", "8846F7EAEE8FB117AD06BDD830B7586C\n");
  const std::string directory = TemporaryDirectory();
  const std::string store = directory + "\\left-store";
  const ProcessEnd ended = RunProcess("\"" LEXSIEVE_PROGRAM "\" version", nullptr,
                                      [](const PROCESS_INFORMATION &process) {
                                        WaitForSingleObject(process.hProcess, INFINITE);
                                      });
  ASSERT_TRUE(ended.started);
  const std::string dead = store + "." + std::to_string(ended.process_id) + "-0.new";
  const std::string alive = store + "." + std::to_string(GetCurrentProcessId()) + "-0.new";
  const RemovedAtEnd removed{store, alive};
  ASSERT_TRUE(WriteWholeFile(dead, "a new store, cut short"));
  ASSERT_TRUE(WriteWholeFile(alive, "a new store being written"));
  const ProgramRun run = RunLexsieve("build-hashes \"" + store + "\" \"" + hashes + "\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_NE(run.out.find("removed " + dead + ", left by a build-hashes that did not finish\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(FilesStartingWith(directory, "left-store"),
            "[left-store, left-store." + std::to_string(GetCurrentProcessId()) + "-0.new]");
}

class UpdateHashes : public testing::Test {
 protected:
  void SetUp() override {
    std::set<HashEntry> old_hashes, new_hashes;
    const std::string old_corpus = WriteScratchFile("old-corpus", CorpusText(3000, 2, &old_hashes));
    const std::string new_corpus = WriteScratchFile("new-corpus", CorpusText(5000, 3, &new_hashes));
    old_store_ = TemporaryDirectory() + "\\old-store";
    new_store_ = TemporaryDirectory() + "\\new-store";
    ASSERT_EQ(RunLexsieve("build-hashes \"" + old_store_ + "\" \"" + old_corpus + "\"").exit_code,
              0u);
    ASSERT_EQ(RunLexsieve("build-hashes \"" + new_store_ + "\" \"" + new_corpus + "\"").exit_code,
              0u);
    ASSERT_TRUE(WriteWholeFile(HashStorePath(), ReadWholeFile(old_store_)));
  }
  void TearDown() override {
    DeleteFileA(HashStorePath().c_str());
    DeleteFileA(old_store_.c_str());
    DeleteFileA(new_store_.c_str());
  }
  std::string old_store_, new_store_;
};

struct DamageCase {
  const char *name;
  void (*damage)(std::string &store);
  const char *in_error;
};

const DamageCase kDamage[] = {
    {"one entry out of order",
     [](std::string &store) {
       const size_t at = store.size() - 16 * 100;  // two entries near the end swapped
       const std::string saved = store.substr(at, 16);
       store.replace(at, 16, store.substr(at + 16, 16));
       store.replace(at + 16, 16, saved);
     },
     "is below the one before it"},
    {"cut short", [](std::string &store) { store.resize(store.size() - 40); },
     "so it was cut short"},
    {"the digest changed", [](std::string &store) { store[48] ^= 0x80; },
     "damaged: its header's checksum does not match its fields"},
    {"of the earlier format", [](std::string &store) { store[8] = 1; },
     "a store of format version 1, built by an earlier Lexsieve, which LexsieveHashes.dll no "
     "longer reads: build it again with lexsieve build-hashes; nothing changed\n"},
    {"not a store", [](std::string &store) { store = "password\r\n"; },
     "not a breached-password store"},
};

TEST_F(UpdateHashes, RefusesADamagedStoreAndChangesNothing) {
  const std::string old_bytes = ReadWholeFile(HashStorePath());
  for (const DamageCase &row : kDamage) {
    SCOPED_TRACE(row.name);
    std::string store = ReadWholeFile(new_store_);
    row.damage(store);
    const std::string file = WriteScratchFile("damaged-store", store);
    const ProgramRun run = RunLexsieve("update-hashes \"" + file + "\"");
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.err.find(row.in_error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing changed"), std::string::npos) << run.err;
    EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(HashStorePath()), old_bytes) << "allhashes changed";
    EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]");
  }
}

// An empty STORE is a command line that cannot be used: the usage status, and the store in place
// and the system directory as they were.
TEST_F(UpdateHashes, AnEmptyStoreNameIsAUsageError) {
  const std::string old_bytes = ReadWholeFile(HashStorePath());
  const ProgramRun run = RunLexsieve("update-hashes \"\"");
  EXPECT_EQ(run.exit_code, unsigned(kUsageError)) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("usage: lexsieve update-hashes STORE"), std::string::npos) << run.err;
  EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(HashStorePath()), old_bytes) << "allhashes changed";
  EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]");
}

TEST_F(UpdateHashes, PutsASoundStoreInPlaceAndPrintsItsDigest) {
  const ProgramRun run = RunLexsieve("update-hashes \"" + new_store_ + "\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  const std::string bytes = ReadWholeFile(new_store_);
  EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(HashStorePath()), bytes)
      << "allhashes is not the new store";
  EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]");
  std::string digest;
  for (int i = 48; i < 80; ++i) {
    char two[3];
    snprintf(two, sizeof two, "%02x", uint8_t(bytes[size_t(i)]));
    digest += two;
  }
  EXPECT_NE(run.out.find("entries sha256 " + digest), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("replaced " + HashStorePath() + ": 5,001 entries, " +
                         Grouped(bytes.size()) + " bytes, enforce; no password change "
                         "had the store open\n"),
            std::string::npos)
      << run.out;
}

// The entries' digest as update-hashes prints it, from a store's header.
std::string DigestOf(const std::string &store) {
  std::string digest;
  for (size_t i = kFieldEntriesDigest; i < kFieldEntriesDigest + 32; ++i) {
    char two[3];
    snprintf(two, sizeof two, "%02x", uint8_t(store[i]));
    digest += two;
  }
  return digest;
}

// The store in place, however it is spelt, is left as it is at once: no copy, no rename that
// would wait for this very program's reading of it to end.
TEST_F(UpdateHashes, TheStoreItselfUnderAnotherNameIsUnchanged) {
  const std::string bytes = ReadWholeFile(HashStorePath());
  const std::string before = FileIdentityOf(HashStorePath());
  ForEachOtherSpelling(HashStorePath(), [&](const std::string &file) {
    const ProgramRun run = RunLexsieve("update-hashes \"" + file + "\"");
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_EQ(run.out, "unchanged " + HashStorePath() + ": 3,001 entries, " +
                           Grouped(bytes.size()) + " bytes, enforce, " + file +
                           " is this store under another name\nentries sha256 " +
                           DigestOf(bytes) + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(HashStorePath()), bytes);
    EXPECT_EQ(FileIdentityOf(HashStorePath()), before) << "the store was replaced";
    EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]");
  });
}

// A nightly task whose store has not changed copies nothing.
TEST_F(UpdateHashes, AStoreOfTheSameBytesIsUnchanged) {
  const std::string bytes = ReadWholeFile(HashStorePath());
  const std::string before = FileIdentityOf(HashStorePath());
  const ProgramRun run = RunLexsieve("update-hashes \"" + old_store_ + "\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_EQ(run.out, "unchanged " + HashStorePath() + ": 3,001 entries, " +
                         Grouped(bytes.size()) + " bytes, enforce, the same bytes as " +
                         old_store_ + "\nentries sha256 " + DigestOf(bytes) + "\n");
  EXPECT_EQ(FileIdentityOf(HashStorePath()), before) << "the store was replaced";
  EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]");
}

// The header of a store in place as a reader finds it: "" when usable, with its mode.
std::string HeaderOf(const std::string &store, uint32_t *mode) {
  const StoreHeaderFields header = StoreHeaderFieldsOf(
      reinterpret_cast<const unsigned char *>(store.data()), store.size(), store.size());
  if (!header.usable()) return "unusable";
  *mode = header.layout.mode;
  return "";
}

// --audit and back: the copy placed differs from STORE in its mode and checksum only, so the
// same store switches a controller between the two; asking for the mode in place is unchanged.
TEST_F(UpdateHashes, AuditPlacesTheStoreAuditOnlyAndWithoutItEnforcing) {
  const std::string store = ReadWholeFile(new_store_);
  const std::string size = Grouped(store.size());
  const struct {
    const char *name;
    std::string arguments;
    uint32_t mode;  // of allhashes afterwards
    bool unchanged;
    std::string said;
  } rows[] = {
      {"audit", "--audit \"" + new_store_ + "\"", kStoreModeAudit, false,
       "replaced " + HashStorePath() + ": 5,001 entries, " + size + " bytes, audit only; "},
      {"audit again", "--audit \"" + new_store_ + "\"", kStoreModeAudit, true,
       "unchanged " + HashStorePath() + ": 5,001 entries, " + size + " bytes, audit only, the "
       "bytes of " + new_store_ + " in this mode\n"},
      {"enforce", "\"" + new_store_ + "\"", kStoreModeEnforce, false,
       "replaced " + HashStorePath() + ": 5,001 entries, " + size + " bytes, enforce; "},
      {"the store in place, audit", "--audit \"" + HashStorePath() + "\"", kStoreModeAudit,
       false, "replaced " + HashStorePath() + ": 5,001 entries, " + size + " bytes, audit only; "},
      {"the store in place, enforcing", "\"" + HashStorePath() + "\"", kStoreModeEnforce, false,
       "replaced " + HashStorePath() + ": 5,001 entries, " + size + " bytes, enforce; "},
      {"the store in place, enforcing again", "\"" + HashStorePath() + "\"", kStoreModeEnforce,
       true, "unchanged " + HashStorePath() + ": 5,001 entries, " + size + " bytes, enforce, " +
                 HashStorePath() + " is this store under another name\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = FileIdentityOf(HashStorePath());
    const ProgramRun run = RunLexsieve("update-hashes " + row.arguments);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_EQ(run.out.find(row.said), 0u) << run.out;
    EXPECT_NE(run.out.find("\nentries sha256 " + DigestOf(store) + "\n"), std::string::npos)
        << run.out;
    const std::string placed = ReadWholeFile(HashStorePath());
    uint32_t mode = 99;
    EXPECT_EQ(HeaderOf(placed, &mode), "");
    EXPECT_EQ(mode, row.mode);
    // Byte for byte STORE, but for the mode and the checksum.
    ASSERT_EQ(placed.size(), store.size());
    EXPECT_PRED_FORMAT2(SameItems, placed.substr(0, kFieldMode), store.substr(0, kFieldMode));
    EXPECT_PRED_FORMAT2(SameItems, placed.substr(kStoreHeaderFieldsSize),
                        store.substr(kStoreHeaderFieldsSize));
    EXPECT_EQ(placed == store, row.mode == kStoreModeEnforce);
    EXPECT_EQ(FileIdentityOf(HashStorePath()) == before, row.unchanged);
    EXPECT_EQ(FilesStartingWith(SystemDirectory(), "allhashes"), "[allhashes]");
  }
}

}  // namespace
