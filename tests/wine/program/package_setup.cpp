#include "tests/wine/program/package_setup.h"

#include <gtest/gtest.h>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/setup/package_lists.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/common/system_names.h"

const char kHashesSourceKey[] = kSecurityLogRegistryKey kHashesEventSourceName;

SourceKey ReadSourceKey(const char *key) {
  return {KeyExists(key), ValueCount(key), ReadValue(key, "EventMessageFile"),
          ReadValue(key, "TypesSupported")};
}

SourceKey Registered(const RegistryValue &message_file, const RegistryValue &types_supported) {
  return {true, 2, message_file, types_supported};
}

SourceKey Unregistered() { return {false, -1, Absent(), Absent()}; }

bool operator==(const SourceKey &a, const SourceKey &b) {
  return a.key == b.key && (!a.key || (a.values == b.values && a.message_file == b.message_file &&
                                       a.types_supported == b.types_supported));
}

void PrintTo(const SourceKey &state, std::ostream *out) {
  if (!state.key) {
    *out << "no event-source key";
    return;
  }
  *out << "event-source key with " << state.values << " values, EventMessageFile "
       << testing::PrintToString(state.message_file) << ", TypesSupported "
       << testing::PrintToString(state.types_supported);
}

SetupState ReadSetupState() {
  return {ReadValue(kLsaKeyPath, kPackagesValueName), ReadSourceKey(kEventSourceKeyPath),
          ReadSourceKey(kHashesSourceKey)};
}

bool operator==(const SetupState &a, const SetupState &b) {
  return a.packages == b.packages && a.lexsieve == b.lexsieve && a.hashes == b.hashes;
}

void PrintTo(const SetupState &state, std::ostream *out) {
  *out << "packages " << testing::PrintToString(state.packages) << "; Verbwarden: "
       << testing::PrintToString(state.lexsieve) << "; LexsieveHashes: "
       << testing::PrintToString(state.hashes);
}

void ExpectModuleRefused(const ProgramRun &run, const char *verb, const std::string &path,
                         const char *module_file, const std::string &problem,
                         const SetupState &before) {
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.out, "") << "no step is run";
  EXPECT_NE(run.err.find(std::string("lexsieve: ") + verb + ": " + path + ": " + problem),
            std::string::npos)
      << run.err;
  // It names the file to copy by what an administrator has, and where; no path of the source
  // tree.
  EXPECT_NE(run.err.find(std::string("nothing registered. Copy the ") + kOwnMachine +
                         " build of " + module_file + " (in " + kOwnPackage + ") into " +
                         SystemDirectory() + ", then run lexsieve " + verb + " again\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("build/"), std::string::npos) << run.err;
  EXPECT_EQ(ReadSetupState(), before) << "nothing registered";
}

void ExpectEachVerbHarmlessAgain(const char *install, const char *uninstall,
                                 const char *source_key) {
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  PutSource(kNoSource);
  for (const char *verb : {install, uninstall}) {
    SCOPED_TRACE(verb);
    const ProgramRun first = RunLexsieve(verb);
    const SetupState once = ReadSetupState();
    const ProgramRun second = RunLexsieve(verb);
    EXPECT_EQ(first.exit_code, 0u) << first.out << first.err;
    EXPECT_EQ(second.exit_code, 0u) << second.out << second.err;
    if (std::string(verb) == install) {
      // The second install finds its work done: it says so and asks for no restart.
      EXPECT_NE(first.out.find("restart the machine"), std::string::npos) << first.out;
      EXPECT_EQ(second.out.substr(second.out.rfind('\n', second.out.size() - 2) + 1),
                "already installed: nothing changed\n")
          << second.out;
      EXPECT_EQ(second.out.find("restart"), std::string::npos) << second.out;
    }
    EXPECT_EQ(ReadSetupState(), once);
  }
  EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), MultiSz("scecli\0\0"s));
  EXPECT_FALSE(KeyExists(source_key));
}

void ExpectStoredListsKept(const SavedSetupEntries &saved, const char *install,
                           const char *uninstall, const char *package, const char *source_key) {
  for (const StoredListCase &row : kStoredLists) {
    SCOPED_TRACE(row.name);
    saved.Restore();
    const RegistryValue before = PutStoredList(row);

    const ProgramRun installing = RunLexsieve(install);
    EXPECT_EQ(installing.exit_code, 0u) << installing.out << installing.err;
    EXPECT_EQ(ReadStoredValue(kLsaKeyPath, kPackagesValueName),
              MultiSz(Utf16Of(WithPackage(row.before, package))));
    EXPECT_TRUE(KeyExists(source_key)) << "the event source after " << install;

    const ProgramRun uninstalling = RunLexsieve(uninstall);
    EXPECT_EQ(uninstalling.exit_code, 0u) << uninstalling.out << uninstalling.err;
    EXPECT_EQ(ReadStoredValue(kLsaKeyPath, kPackagesValueName), before);
    EXPECT_FALSE(KeyExists(source_key)) << "the event source after " << uninstall;
  }
}
