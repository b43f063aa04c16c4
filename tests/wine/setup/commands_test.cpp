// install and uninstall through the module's exports, against wine's real registry: the package
// list and the event source as the commands leave them, byte for byte, and the boxes they show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/package_lists.h"
#include "tests/wine/setup/registry_calls.h"
#include "tests/wine/setup/setup_fixture.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"

namespace {

using namespace std::string_literals;

// The key as install leaves it: exactly its two values.
void ExpectInstalledSource() {
  EXPECT_EQ(ValueCount(kEventSourceKeyPath), 2) << "values under the event-source key";
  EXPECT_EQ(ReadValue(kEventSourceKeyPath, "EventMessageFile"), ExpectedMessageFile());
  EXPECT_EQ(ReadValue(kEventSourceKeyPath, "TypesSupported"), ExpectedTypesSupported());
}

void ExpectPackages(const RegistryValue &expected, const char *after) {
  EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), expected)
      << "\"Notification Packages\" after " << after;
}

TEST_F(SetupTest, InstallThenUninstallLeaveEachListAsExpected) {
  for (const ListCase &row : kLists) {
    SCOPED_TRACE(row.name);
    saved_.Restore();
    WriteValue(kLsaKeyPath, kPackagesValueName, row.before);
    PutSource(row.source);
    ASSERT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), row.before) << "cannot put the value";
    BoxRecorder boxes(LexsieveModule());
    RegistryCallLog calls(LexsieveModule());
    ASSERT_TRUE(boxes.installed() && calls.installed());
    const HandleSnapshot before = TakeHandleSnapshot();

    RunCommand("install", owner());
    EXPECT_EQ(boxes.boxes(), CommandBoxes(owner(), "install", row.install_warning));
    ExpectPackages(row.after_install, "install");
    if (row.install_warning == nullptr) {
      ExpectInstalledSource();
    } else {
      EXPECT_EQ(KeyExists(kEventSourceKeyPath), row.source == kStaleSource)
          << "the event source after a failed first step";
    }

    boxes.Clear();
    RunCommand("uninstall", owner());
    EXPECT_EQ(boxes.boxes(), CommandBoxes(owner(), "uninstall", row.uninstall_warning));
    ExpectPackages(row.after_uninstall, "uninstall");
    // Whether or not uninstall warned, no row leaves the key: it was removed, or never there.
    EXPECT_FALSE(KeyExists(kEventSourceKeyPath)) << "the event-source key is left after uninstall";

    EXPECT_TRUE(calls.open_keys().empty()) << "keys left open:" << calls.Shown();
    EXPECT_EQ(calls.stray_closes(), 0) << calls.Shown();
    EXPECT_EQ(TakeHandleSnapshot(), before) << "a handle leaked";
  }
}

// Installing again rewrites both entries unchanged and succeeds; uninstalling again finds no
// name to remove and no event source.
TEST_F(SetupTest, CommandsRunTwice) {
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  PutSource(kNoSource);
  BoxRecorder boxes(LexsieveModule());
  RegistryCallLog calls(LexsieveModule());

  RunCommand("install", owner());
  RunCommand("install", owner());
  EXPECT_EQ(boxes.boxes(), std::vector<ShownBox>({InstalledBox(owner()), InstalledBox(owner())}));
  ExpectPackages(MultiSz("scecli\0Lexsieve\0\0"s), "the second install");
  ExpectInstalledSource();
  const std::vector<std::string> once = {"RegOpenKeyExA",   "RegQueryValueExA", "RegSetValueExA",
                                         "RegCloseKey",     "RegCreateKeyExA",  "RegSetValueExA",
                                         "RegSetValueExA",  "RegCloseKey"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(calls.functions(), twice) << calls.Shown();

  boxes.Clear();
  RunCommand("uninstall", owner());
  RunCommand("uninstall", owner());
  EXPECT_EQ(boxes.boxes(), std::vector<ShownBox>({UninstalledBox(owner()),
                                                  WarningBox(owner(), kNoSourceToRemove),
                                                  UninstallFailedBox(owner())}));
  ExpectPackages(MultiSz("scecli\0\0"s), "the second uninstall");
}

// A string value reaches the module through the ANSI calls, converted through the ANSI code page:
// a list with an entry that page cannot carry is left as it is stored, and the step fails with
// ERROR_INVALID_DATA; a list that it carries is edited as any other.
TEST_F(SetupTest, AListTheAnsiCodePageCannotCarryIsLeftAsStored) {
  for (const StoredListCase &row : kStoredLists) {
    SCOPED_TRACE(row.name);
    saved_.Restore();
    const RegistryValue before = PutStoredList(row);
    BoxRecorder boxes(LexsieveModule());
    ASSERT_TRUE(boxes.installed());

    RunCommand("install", owner());
    EXPECT_EQ(boxes.boxes(), CommandBoxes(owner(), "install", row.install_warning));
    const std::string installed = row.install_warning == nullptr ? WithLexsieve(row.before)
                                                                 : row.before;
    EXPECT_EQ(ReadStoredValue(kLsaKeyPath, kPackagesValueName), MultiSz(Utf16Of(installed)));
    EXPECT_EQ(KeyExists(kEventSourceKeyPath), row.install_warning == nullptr);

    boxes.Clear();
    RunCommand("uninstall", owner());
    const char *uninstall_warning =
        row.install_warning == nullptr ? nullptr : kNotAListToRemove;
    EXPECT_EQ(boxes.boxes(), CommandBoxes(owner(), "uninstall", uninstall_warning));
    EXPECT_EQ(ReadStoredValue(kLsaKeyPath, kPackagesValueName), before);
    EXPECT_FALSE(KeyExists(kEventSourceKeyPath));
  }
}

struct RefusalCase {
  const char *name;
  const char *command;
  const char *refused;
  const char *warning;
  std::vector<std::string> calls;
  RegistryValue packages_after;
  bool source_after;
};

const RegistryValue kListed = MultiSz("scecli\0Lexsieve\0\0"s);
const RegistryValue kUnlisted = MultiSz("scecli\0\0"s);

const RefusalCase kRefusals[] = {
    // No rights to the LSA key: the event source is not even attempted.
    {"install, the LSA key refused", "install", "RegOpenKeyExA",
     "Error installing notification entry (5)", {"RegOpenKeyExA"}, kUnlisted, false},
    {"install, the list unreadable", "install", "RegQueryValueExA",
     "Error installing notification entry (5)",
     {"RegOpenKeyExA", "RegQueryValueExA", "RegCloseKey"}, kUnlisted, false},
    {"install, the list not writable", "install", "RegSetValueExA",
     "Error installing notification entry (5)",
     {"RegOpenKeyExA", "RegQueryValueExA", "RegSetValueExA", "RegCloseKey"}, kUnlisted, false},
    // The package stays listed: no step undoes an earlier one.
    {"install, the event source refused", "install", "RegCreateKeyExA",
     "Error installing event log entry (5)",
     {"RegOpenKeyExA", "RegQueryValueExA", "RegSetValueExA", "RegCloseKey", "RegCreateKeyExA"},
     kListed, false},
    {"uninstall, the LSA key refused", "uninstall", "RegOpenKeyExA",
     "Error removing notification entry (5)", {"RegOpenKeyExA"}, kListed, true},
    {"uninstall, the event source not deletable", "uninstall", "RegDeleteKeyA",
     "Error removing event log entry (5)",
     {"RegOpenKeyExA", "RegQueryValueExA", "RegSetValueExA", "RegCloseKey", "RegDeleteKeyA"},
     kUnlisted, true},
};

TEST_F(SetupTest, ARefusedRegistryCallFailsItsStepAndStopsTheCommand) {
  for (const RefusalCase &row : kRefusals) {
    SCOPED_TRACE(row.name);
    saved_.Restore();
    const bool installing = std::string(row.command) == "install";
    WriteValue(kLsaKeyPath, kPackagesValueName, installing ? kUnlisted : kListed);
    PutSource(kNoSource);
    if (!installing) PutInstalledSource();
    BoxRecorder boxes(LexsieveModule());
    RegistryCallLog calls(LexsieveModule(), row.refused, ERROR_ACCESS_DENIED);
    ASSERT_TRUE(boxes.installed() && calls.installed());
    const HandleSnapshot before = TakeHandleSnapshot();

    RunCommand(row.command, owner());

    EXPECT_EQ(boxes.boxes(), CommandBoxes(owner(), row.command, row.warning));
    EXPECT_EQ(calls.functions(), row.calls) << "got" << calls.Shown();
    ExpectPackages(row.packages_after, row.command);
    EXPECT_EQ(KeyExists(kEventSourceKeyPath), row.source_after) << "the event-source key";
    EXPECT_TRUE(calls.open_keys().empty()) << "keys left open:" << calls.Shown();
    EXPECT_EQ(TakeHandleSnapshot(), before) << "a handle leaked";
  }
}

// What follows the entry name on rundll32's command line is handed over and ignored.
TEST_F(SetupTest, TheCommandLineIsIgnored) {
  for (const char *line : {"", "uninstall", "/q --force extra words", "%SystemRoot%"}) {
    SCOPED_TRACE(std::string("command line \"") + line + "\"");
    saved_.Restore();
    WriteValue(kLsaKeyPath, kPackagesValueName, kUnlisted);
    PutSource(kNoSource);
    BoxRecorder boxes(LexsieveModule());
    RunCommand("install", owner(), line);
    ExpectPackages(kListed, "install");
    ExpectInstalledSource();
    RunCommand("uninstall", owner(), line);
    ExpectPackages(kUnlisted, "uninstall");
    EXPECT_FALSE(KeyExists(kEventSourceKeyPath));
    EXPECT_EQ(boxes.boxes(),
              std::vector<ShownBox>({InstalledBox(owner()), UninstalledBox(owner())}));
  }
}

}  // namespace
