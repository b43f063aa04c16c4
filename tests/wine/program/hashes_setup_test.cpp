// lexsieve install-hashes and uninstall-hashes, run as their own processes against the real
// LexsieveHashes.dll, store and registry of the test prefix: on every package list of setup's
// table, the list as the shared steps leave it for the name LexsieveHashes, the package's event
// source, each refusal, and both packages installed and removed together.
#include <gtest/gtest.h>

#include <string>

#include "hash_store/tests/store_writer.h"
#include "setup/tests/multi_sz_model.h"
#include "tests/common/escaped.h"
#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/program/package_setup.h"
#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/package_lists.h"
#include "tests/wine/setup/setup_fixture.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/common/counts.h"
#include "tools/common/owners.h"
#include "tools/common/system_names.h"

namespace {

const char kHashes[] = kHashesPackageName;

// Copies by range and not through a C string, so the zero bytes within a store are kept.
std::string Bytes(const std::vector<unsigned char> &bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A store of two hashes, as the package reads it.
std::string SmallStore() {
  // The braces zero every byte, so the two hashes differ in their first byte alone; they are
  // handed over in ascending order, 0x12 before 0xE0.
  StoreHash one{}, two{};
  one[0] = 0x12;
  two[0] = 0xE0;
  return Bytes(WriteStore({one, two}));
}

// The package's source's texts as install-hashes registers them: in the package.
RegistryValue HashesMessageFile() {
  // The length is given so that the terminating null is part of the value, as the registry stores
  // it: 40 characters of path and 1 null make 41. The variable stays unexpanded, hence
  // REG_EXPAND_SZ.
  return Value(REG_EXPAND_SZ, std::string("%SystemRoot%\\System32\\LexsieveHashes.dll", 41));
}

// The package's source as install-hashes leaves it: its texts in the package; errors, warnings
// and information: the store in use and each breached password.
SourceKey HashesSource() {
  return Registered(HashesMessageFile(), Value(REG_DWORD, std::string("\x07\0\0\0", 4)));
}

// The module and a store in place, as an administrator leaves them before install-hashes; both
// taken away again, with the package's event source, whatever a test left.
class HashesSetup : public SetupTest {
 protected:
  void SetUp() override {
    // A run that was broken off may have left the key behind, and the tests take their "before"
    // state from what they find.
    DeleteKey(kHashesSourceKey);
    // FALSE lets the copy overwrite a module already there. A failed ASSERT here makes GoogleTest
    // skip the test's body, while TearDown still runs.
    ASSERT_TRUE(CopyFileA(LEXSIEVE_HASHES_MODULE, HashesModulePath().c_str(), FALSE))
        << HashesModulePath();
    ASSERT_TRUE(WriteWholeFile(HashStorePath(), SmallStore()));
  }
  // Runs after a failed test too. The results are not checked, because a test may already have
  // deleted the module or the store itself. DeleteFileA does not remove a folder, so a test that
  // puts one at the store's path has to take it away.
  void TearDown() override {
    DeleteKey(kHashesSourceKey);
    DeleteFileA(HashesModulePath().c_str());
    DeleteFileA(HashStorePath().c_str());
  }
};

// What the shared steps make of a row's list for the name LexsieveHashes: the model of the list
// functions, the limit of 255 bytes and the refusal of a value that is not a list, as for
// Lexsieve; a list that names the package already is left as it is.
struct Expected {
  const char *warning;  // of the failed step, with its code; null when the verb is done
  RegistryValue packages;
};

// Compares the texts and not the pointers. Null stands for "no warning" and equals nothing, not
// even another null; testing for it first also keeps null out of the std::string constructor.
bool Same(const char *warning, const char *other) {
  return warning != nullptr && other != nullptr && std::string(warning) == other;
}

// The order of the checks matters. A value that is not a list is refused before it is read as one,
// and a list that already names the package is accepted before its length is looked at, since
// nothing will be added to it.
Expected ExpectedInstall(const RegistryValue &before, const char *lexsieve_warning) {
  if (Same(lexsieve_warning, kNotAListToAdd)) return {kNotAListToAdd, before};
  // A missing value counts as an empty list, so installing creates it with the package as its one
  // entry.
  const std::string list = before.present ? before.bytes : "";
  // The type is part of the test: a value that names the package but is not REG_MULTI_SZ goes on
  // to be written anew as one.
  if (ModelFind(kHashes, list) >= 0 && before.type == REG_MULTI_SZ) return {nullptr, before};
  const std::string added = ModelAdd(kHashes, list);
  // The limit applies to the list after the addition, with its nulls counted. For example "scecli"
  // alone takes 8 bytes and the new name with its null adds 15, which makes 23. A result of
  // exactly 255 bytes still passes.
  if (added.size() > 255) return {kListTooLong, before};
  return {nullptr, MultiSz(added)};
}

// Works from the list that install-hashes left and from how that install ended. A value that was
// not a list is refused here too, with the warning for removal. A list refused as too long for
// lack of room does not name the package, so removing it finds nothing to do and succeeds.
Expected ExpectedUninstall(const RegistryValue &installed, const Expected &install) {
  if (Same(install.warning, kNotAListToAdd)) return {kNotAListToRemove, installed};
  const std::string list = installed.present ? installed.bytes : "";
  if (!installed.present || ModelFind(kHashes, list) < 0) return {nullptr, installed};
  return {nullptr, MultiSz(ModelRemove(kHashes, list))};
}

// A null warning means that the verb succeeded, and then only the exit code is checked. Returning
// early also keeps the null out of the strings built below. A failure has to show in three places:
// exit code 1, the step's line on standard output and the verb's summary on standard error.
void ExpectLines(const ProgramRun &run, const char *verb, const char *warning) {
  if (warning == nullptr) {
    EXPECT_EQ(run.exit_code, 0u) << verb << ":\n" << run.out << run.err;
    return;
  }
  EXPECT_EQ(run.exit_code, 1u) << verb << ":\n" << run.out << run.err;
  EXPECT_NE(run.out.find(std::string("error: ") + warning), std::string::npos)
      << "the failed step's line, with its code: " << run.out;
  EXPECT_NE(run.err.find(std::string("lexsieve: ") + verb + " failed"), std::string::npos)
      << run.err;
}

TEST_F(HashesSetup, InstallAndUninstallHashesOnEveryPackageList) {
  for (const ListCase &row : kLists) {
    SCOPED_TRACE(row.name);
    saved_.Restore();
    DeleteKey(kHashesSourceKey);
    WriteValue(kLsaKeyPath, kPackagesValueName, row.before);
    PutSource(row.source);
    const SetupState before = ReadSetupState();

    const Expected install = ExpectedInstall(row.before, row.install_warning);
    const ProgramRun installing = RunLexsieve("install-hashes");
    SetupState expected = before;
    expected.packages = install.packages;
    if (install.warning == nullptr) expected.hashes = HashesSource();
    EXPECT_EQ(ReadSetupState(), expected) << "after install-hashes";
    ExpectLines(installing, "install-hashes", install.warning);
    if (install.warning == nullptr) {
      EXPECT_NE(installing.out.find("ok: LexsieveHashes listed in Notification Packages under "
                                    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa (code 0)\n"),
                std::string::npos)
          << installing.out;
      EXPECT_NE(installing.out.find("ok: event source LexsieveHashes registered under the "
                                    "Security log (code 0)\n"),
                std::string::npos)
          << installing.out;
    }

    const SetupState installed = ReadSetupState();
    const Expected uninstall = ExpectedUninstall(installed.packages, install);
    const ProgramRun uninstalling = RunLexsieve("uninstall-hashes");
    expected = installed;
    expected.packages = uninstall.packages;
    if (uninstall.warning == nullptr) expected.hashes = Unregistered();
    EXPECT_EQ(ReadSetupState(), expected) << "after uninstall-hashes";
    ExpectLines(uninstalling, "uninstall-hashes", uninstall.warning);
  }
}

// Entries outside the ANSI code page stay as they were stored, as for Lexsieve.
TEST_F(HashesSetup, EntriesOutsideTheAnsiCodePageStayAsTheyWere) {
  ExpectStoredListsKept(saved_, "install-hashes", "uninstall-hashes", kHashes, kHashesSourceKey);
}

// A name listed twice, in two letter cases, as the LSA matches them: uninstall takes out both and
// says "not listed" with the list read back; the other entries stay in their order.
TEST_F(HashesSetup, UninstallTakesOutANameListedTwice) {
  struct TwiceCase {
    const char *verb;
    std::string before, after;
    const char *line;
  };
  const TwiceCase rows[] = {
      {"uninstall-hashes", "LexsieveHashes\0scecli\0LexsieveHashes\0\0"s, "scecli\0\0"s,
       "ok: LexsieveHashes not listed in Notification Packages"},
      {"uninstall-hashes", "lexsievehashes\0Lexsieve\0LEXSIEVEHASHES\0rassfm\0\0"s,
       "Lexsieve\0rassfm\0\0"s, "ok: LexsieveHashes not listed in Notification Packages"},
      {"uninstall", "Lexsieve\0LexsieveHashes\0LEXSIEVE\0\0"s, "LexsieveHashes\0\0"s,
       "ok: Lexsieve not listed in Notification Packages"},
  };
  for (const TwiceCase &row : rows) {
    SCOPED_TRACE(row.verb + (": " + Escaped(row.before)));
    WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz(row.before));
    const ProgramRun run = RunLexsieve(row.verb);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), MultiSz(row.after));
    EXPECT_NE(run.out.find(row.line), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the LSA no longer loads"), std::string::npos) << run.out;
  }
}

// Each verb run twice: the second run finds its work done, changes nothing and succeeds.
TEST_F(HashesSetup, RunningAVerbAgainIsHarmless) {
  ExpectEachVerbHarmlessAgain("install-hashes", "uninstall-hashes", kHashesSourceKey);
  const ProgramRun again = RunLexsieve("uninstall-hashes");
  EXPECT_NE(again.out.find("ok: event source LexsieveHashes was not registered (code 2)\n"),
            std::string::npos)
      << again.out;
}

// The two packages side by side: installed in either order, removed in either order, by the
// program or, for Lexsieve, by the module's own rundll32 command; each keeps the other.
TEST_F(HashesSetup, BothPackagesInstalledTogetherAndRemovedInEitherOrder) {
  struct OrderCase {
    const char *name;
    const char *first_install, *second_install;
    // The entries stand in the order of installing, because each verb appends its name at the end
    // of the list.
    std::string both;  // the list with both installed
    const char *first_removal;
    std::string after_first;  // the list once the first is removed
    // The source of the package removed second has to outlive the first removal, so exactly one of
    // these two flags is true in a row.
    bool hashes_source_after_first;
    bool lexsieve_source_after_first;
  };
  const OrderCase rows[] = {
      {"Lexsieve first, taken out first", "install", "install-hashes",
       "scecli\0Lexsieve\0LexsieveHashes\0\0"s, "uninstall", "scecli\0LexsieveHashes\0\0"s, true,
       false},
      {"Lexsieve first, taken out last", "install", "install-hashes",
       "scecli\0Lexsieve\0LexsieveHashes\0\0"s, "uninstall-hashes", "scecli\0Lexsieve\0\0"s,
       false, true},
      {"LexsieveHashes first, taken out first", "install-hashes", "install",
       "scecli\0LexsieveHashes\0Lexsieve\0\0"s, "uninstall-hashes", "scecli\0Lexsieve\0\0"s,
       false, true},
      {"LexsieveHashes first, taken out last", "install-hashes", "install",
       "scecli\0LexsieveHashes\0Lexsieve\0\0"s, "uninstall", "scecli\0LexsieveHashes\0\0"s, true,
       false},
  };
  for (const OrderCase &row : rows) {
    SCOPED_TRACE(row.name);
    saved_.Restore();
    DeleteKey(kHashesSourceKey);
    WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
    PutSource(kNoSource);
    for (const char *verb : {row.first_install, row.second_install}) {
      const ProgramRun run = RunLexsieve(verb);
      EXPECT_EQ(run.exit_code, 0u) << verb << ": " << run.out << run.err;
    }
    EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), MultiSz(row.both));
    EXPECT_TRUE(KeyExists(kHashesSourceKey) && KeyExists(kEventSourceKeyPath));
    EXPECT_EQ(ReadValue(kEventSourceKeyPath, "EventMessageFile"), ExpectedMessageFile());
    EXPECT_EQ(ReadValue(kHashesSourceKey, "EventMessageFile"), HashesMessageFile());

    const ProgramRun first = RunLexsieve(row.first_removal);
    EXPECT_EQ(first.exit_code, 0u) << first.out << first.err;
    EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), MultiSz(row.after_first));
    EXPECT_EQ(KeyExists(kHashesSourceKey), row.hashes_source_after_first);
    EXPECT_EQ(KeyExists(kEventSourceKeyPath), row.lexsieve_source_after_first);

    // The package still installed is the one the first removal did not name. The std::string makes
    // this a comparison of text; two char pointers would be compared by address.
    const char *last =
        std::string(row.first_removal) == "uninstall" ? "uninstall-hashes" : "uninstall";
    const ProgramRun second = RunLexsieve(last);
    EXPECT_EQ(second.exit_code, 0u) << second.out << second.err;
    // Whichever order was taken, the list is back to its starting entry and neither source
    // remains.
    EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), MultiSz("scecli\0\0"s));
    EXPECT_FALSE(KeyExists(kHashesSourceKey) || KeyExists(kEventSourceKeyPath));
  }
}

// The module's own rundll32 commands leave LexsieveHashes and its source as they find them.
TEST_F(HashesSetup, TheModulesCommandsKeepTheOtherPackage) {
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  PutSource(kNoSource);
  ASSERT_EQ(RunLexsieve("install-hashes").exit_code, 0u);
  BoxRecorder boxes(LexsieveModule());
  ASSERT_TRUE(boxes.installed());
  RunCommand("install", owner());
  EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName),
            MultiSz("scecli\0LexsieveHashes\0Lexsieve\0\0"s));
  RunCommand("uninstall", owner());
  EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), MultiSz("scecli\0LexsieveHashes\0\0"s));
  EXPECT_EQ(ReadValue(kHashesSourceKey, "EventMessageFile"), HashesMessageFile());
  EXPECT_FALSE(KeyExists(kEventSourceKeyPath));
}

// install-hashes refuses, and registers nothing, without a module the LSA can load.
TEST_F(HashesSetup, InstallHashesRefusesAModuleTheLsaCannotLoad) {
  const ModuleCase rows[] = {
      {"missing", nullptr, "not found"},
      {"of the other processor", [] { return ReadWholeFile(LEXSIEVE_OTHER_HASHES_MODULE); },
       std::string("wrong architecture: the module is built for ") + kOtherMachine + ", not " +
           kOwnMachine},
      // The word-list module under the package's name.
      {"Lexsieve.dll in its place", [] { return ReadWholeFile(LEXSIEVE_BUILT_MODULE); },
       "not a Lexsieve module of this name: its version block is Lexsieve.dll's, not "
       "LexsieveHashes.dll's"},
      {"a program", [] { return ReadWholeFile(LEXSIEVE_PROGRAM); }, "not a Lexsieve module"},
      {"not a module", [] { return std::string("MZ but nothing more"); }, "not a Lexsieve module"},
  };
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  PutSource(kNoSource);
  const SetupState before = ReadSetupState();
  for (const ModuleCase &row : rows) {
    SCOPED_TRACE(row.name);
    DeleteFileA(HashesModulePath().c_str());
    if (row.bytes != nullptr) ASSERT_TRUE(WriteWholeFile(HashesModulePath(), row.bytes()));

    ExpectModuleRefused(RunLexsieve("install-hashes"), "install-hashes", HashesModulePath(),
                        "LexsieveHashes.dll", row.problem, before);
  }
}

// Writing to the store, as a copy in progress does: the package's open, shared for reading
// only, is refused while this handle is open.
class HeldForWriting {
 public:
  // This handle shares both reading and writing, yet a later open that shares only reading fails
  // with error 32, a sharing violation: Windows also checks the access already granted, here
  // GENERIC_WRITE, against what the newcomer is willing to share.
  explicit HeldForWriting(const std::string &path)
      : file_(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  bool held() const { return bool(file_); }

 private:
  UniqueFile file_;
};

// install-hashes refuses, and registers nothing, without a store the package can screen with.
TEST_F(HashesSetup, InstallHashesRefusesWithoutAUsableStore) {
  const RemovedAtEnd removed{HashStorePath()};
  enum Placing { kNone, kBytes, kDirectory, kHeld };
  struct StoreCase {
    const char *name;
    Placing placing;
    std::string bytes;
    std::string problem;  // as standard error names it
  };
  const std::string store = SmallStore();
  std::string other_version = store, old_format = store;
  other_version[8] = 3;  // the format version
  old_format[8] = 1;
  const std::string not_a_store = "not a breached-password store: no LXSHASH1 signature, or a "
                                  "format version or hash kind this lexsieve does not know";
  const StoreCase rows[] = {
      {"missing", kNone, "", "not found"},
      {"empty", kBytes, "", "not a breached-password store: an empty file"},
      {"a word list in its place", kBytes, "winter\nsummer\n", not_a_store},
      {"another format version", kBytes, other_version, not_a_store},
      {"of the earlier format", kBytes, old_format,
       "a store of format version 1, built by an earlier Lexsieve, which LexsieveHashes.dll no "
       "longer reads: build it again with lexsieve build-hashes"},
      {"cut short by a byte", kBytes, store.substr(0, store.size() - 1),
       "damaged: it is " + Grouped(store.size() - 1) + " bytes, where its header's "
       "entries need " + Grouped(store.size()) + ", so it was cut short"},
      {"a byte longer", kBytes, store + "x",
       "damaged: it is " + Grouped(store.size() + 1) + " bytes, where its header's "
       "entries need only " + Grouped(store.size()) + ", so something was added to it"},
      {"only the header's first bytes", kBytes, store.substr(0, 100),
       "damaged: it is 100 bytes, shorter than its header of 4,096 bytes, so it was cut short"},
      {"a header field changed", kBytes, std::string(store).replace(160, 1, "\x7f"),
       "damaged: its header's checksum does not match its fields"},
      {"a folder", kDirectory, "", "cannot be opened (error 5"},
      {"held open for writing", kHeld, store, "cannot be opened (error 32"},
  };
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  PutSource(kNoSource);
  const SetupState before = ReadSetupState();
  for (const StoreCase &row : rows) {
    SCOPED_TRACE(row.name);
    DeleteFileA(HashStorePath().c_str());
    RemoveDirectoryA(HashStorePath().c_str());
    if (row.placing == kBytes || row.placing == kHeld) {
      ASSERT_TRUE(WriteWholeFile(HashStorePath(), row.bytes));
    }
    if (row.placing == kDirectory) ASSERT_TRUE(CreateDirectoryA(HashStorePath().c_str(), nullptr));
    HeldForWriting held(row.placing == kHeld ? HashStorePath() : "");
    if (row.placing == kHeld) ASSERT_TRUE(held.held());

    const ProgramRun run = RunLexsieve("install-hashes");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.out, "") << "no step is run";
    EXPECT_NE(run.err.find("lexsieve: install-hashes: " + HashStorePath() + ": " + row.problem),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("nothing registered: without a usable store LexsieveHashes accepts "
                           "every password and writes an event at every password change. Place "
                           "a store with lexsieve update-hashes STORE (lexsieve build-hashes "
                           "makes one), then run lexsieve install-hashes again\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadSetupState(), before) << "nothing registered";
  }
}

}  // namespace
