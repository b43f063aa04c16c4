// install and uninstall through the module's exports, against wine's real registry: the package
// list and the event source as the commands leave them, byte for byte, and the boxes they show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/registry_calls.h"
#include "tests/wine/setup/setup_fixture.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"

namespace {

using namespace std::string_literals;

// A well-formed list of the given size: one entry, then one long entry of 'x'.
std::string ListOfSize(size_t size) { return "scecli\0"s + std::string(size - 9, 'x') + "\0\0"s; }

enum SourceState { kNoSource, kStaleSource };

void PutSource(SourceState state) {
  DeleteKey(kEventSourceKeyPath);
  if (state == kNoSource) return;
  WriteValue(kEventSourceKeyPath, "EventMessageFile", Value(REG_SZ, "C:\\old\\path.dll\0"s));
  WriteValue(kEventSourceKeyPath, "TypesSupported", Value(REG_DWORD, "\x07\0\0\0"s));
}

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

struct ListCase {
  const char *name;
  RegistryValue before;
  SourceState source;
  const char *install_warning;  // null when install succeeds
  RegistryValue after_install;
  const char *uninstall_warning;
  RegistryValue after_uninstall;
};

const char kListTooLong[] = "Error installing notification entry (234)";
const char kNoSourceToRemove[] = "Error removing event log entry (2)";

const ListCase kLists[] = {
    {"no value", Absent(), kNoSource, nullptr, MultiSz("Lexsieve\0\0"s), nullptr,
     MultiSz("\0"s)},
    {"one entry", MultiSz("scecli\0\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"several entries, an event source with stale values",
     MultiSz("scecli\0rassfm\0kdcsvc\0\0"s), kStaleSource, nullptr,
     MultiSz("scecli\0rassfm\0kdcsvc\0Lexsieve\0\0"s), nullptr,
     MultiSz("scecli\0rassfm\0kdcsvc\0\0"s)},
    {"listed in another letter case", MultiSz("scecli\0LEXSIEVE\0\0"s), kNoSource, nullptr,
     MultiSz("scecli\0LEXSIEVE\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"listed twice", MultiSz("Lexsieve\0scecli\0lexsieve\0\0"s), kNoSource, nullptr,
     MultiSz("Lexsieve\0scecli\0lexsieve\0\0"s), nullptr, MultiSz("scecli\0lexsieve\0\0"s)},
    {"245 bytes, room left", MultiSz(ListOfSize(245)), kNoSource, nullptr,
     MultiSz(ListOfSize(245).substr(0, 244) + "Lexsieve\0\0"s), nullptr,
     MultiSz(ListOfSize(245))},
    // The list fills the buffer: install fails and writes nothing; uninstall finds no name and
    // no event source.
    {"255 bytes, no room left", MultiSz(ListOfSize(255)), kNoSource, kListTooLong,
     MultiSz(ListOfSize(255)), kNoSourceToRemove, MultiSz(ListOfSize(255))},
    {"300 bytes, more than the buffer", MultiSz(ListOfSize(300)), kNoSource, kListTooLong,
     MultiSz(ListOfSize(300)), "Error removing notification entry (234)",
     MultiSz(ListOfSize(300))},
    // Values as scripts write them, counting one zero byte or none: every entry stays.
    {"no final empty string", MultiSz("scecli\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"no zero byte at all", MultiSz("scecli"), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"0 bytes", MultiSz(""), kNoSource, nullptr, MultiSz("Lexsieve\0\0"s), nullptr,
     MultiSz("\0"s)},
    // Written back unchanged, RegSetValueExA counts the zero byte after it in the buffer as the
    // entry's own (Windows does so too).
    {"listed last, without its zero byte", MultiSz("scecli\0Lexsieve"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0"s), nullptr, MultiSz("scecli\0"s)},
    {"an empty string inside the value", MultiSz("scecli\0\0rassfm\0\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0rassfm\0\0"s), nullptr, MultiSz("scecli\0\0rassfm\0\0"s)},
    // The type is not examined: the list is written back as REG_MULTI_SZ.
    {"a REG_SZ value", Value(REG_SZ, "scecli\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
};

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
    EXPECT_TRUE(before == TakeHandleSnapshot()) << "a handle leaked";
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
    EXPECT_TRUE(before == TakeHandleSnapshot()) << "a handle leaked";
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
