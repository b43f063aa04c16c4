// Each registry call of install and uninstall made to fail in turn, with codes of its own, through
// the module's imports: the failing step shows its one warning with that code, the command its
// failure box, what earlier steps did stays in place, and no key or handle is left open. A
// failing RegCloseKey changes nothing: the step's work is done by then.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/registry_calls.h"
#include "tests/wine/setup/setup_fixture.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tools/common/import_patch.h"

namespace {

using namespace std::string_literals;

const RegistryValue kListed = MultiSz("scecli\0Lexsieve\0\0"s);
const RegistryValue kUnlisted = MultiSz("scecli\0\0"s);

// The event-source key as a failure leaves it; kOtherValues for anything else.
enum SourceState { kNoKey, kEmptyKey, kMessageFileOnly, kComplete, kOtherValues };

void PrintTo(SourceState state, std::ostream *out) {
  static const char *const kNames[] = {"no key", "the key without values",
                                       "the key with EventMessageFile alone", "the complete key",
                                       "the key with other values"};
  *out << kNames[state];
}

SourceState ReadSourceState() {
  if (!KeyExists(kEventSourceKeyPath)) return kNoKey;
  const bool file = ReadValue(kEventSourceKeyPath, "EventMessageFile") == ExpectedMessageFile();
  const bool types = ReadValue(kEventSourceKeyPath, "TypesSupported") == ExpectedTypesSupported();
  const int values = ValueCount(kEventSourceKeyPath);
  if (values == 0) return kEmptyKey;
  if (values == 1 && file) return kMessageFileOnly;
  if (values == 2 && file && types) return kComplete;
  return kOtherValues;
}

struct InjectionCase {
  const char *command;
  size_t call;           // the registry call made to fail, counted from 0
  const char *function;  // which function that call is
  LONG code;
  const char *warning;  // the failing step's message, or null when the command succeeds
  size_t calls;         // registry calls the command makes in all
  RegistryValue packages_after;
  SourceState source_after;
};

const char kAddPackage[] = "Error installing notification entry";
const char kAddSource[] = "Error installing event log entry";
const char kRemovePackage[] = "Error removing notification entry";
const char kRemoveSource[] = "Error removing event log entry";

// install starts from an unlisted package and no event source, uninstall from a full install.
const InjectionCase kInjections[] = {
    {"install", 0, "RegOpenKeyExA", ERROR_ACCESS_DENIED, kAddPackage, 1, kUnlisted, kNoKey},
    {"install", 1, "RegQueryValueExA", ERROR_BADDB, kAddPackage, 3, kUnlisted, kNoKey},
    {"install", 2, "RegSetValueExA", ERROR_WRITE_PROTECT, kAddPackage, 4, kUnlisted, kNoKey},
    {"install", 3, "RegCloseKey", ERROR_INVALID_HANDLE, nullptr, 8, kListed, kComplete},
    // From here on the package stays listed: no step undoes an earlier one.
    {"install", 4, "RegCreateKeyExA", ERROR_KEY_DELETED, kAddSource, 5, kListed, kNoKey},
    {"install", 5, "RegSetValueExA", ERROR_DISK_FULL, kAddSource, 7, kListed, kEmptyKey},
    {"install", 6, "RegSetValueExA", ERROR_NO_SYSTEM_RESOURCES, kAddSource, 8, kListed,
     kMessageFileOnly},
    {"install", 7, "RegCloseKey", ERROR_INVALID_HANDLE, nullptr, 8, kListed, kComplete},
    {"uninstall", 0, "RegOpenKeyExA", ERROR_ACCESS_DENIED, kRemovePackage, 1, kListed, kComplete},
    {"uninstall", 1, "RegQueryValueExA", ERROR_BADDB, kRemovePackage, 3, kListed, kComplete},
    {"uninstall", 2, "RegSetValueExA", ERROR_WRITE_PROTECT, kRemovePackage, 4, kListed, kComplete},
    {"uninstall", 3, "RegCloseKey", ERROR_INVALID_HANDLE, nullptr, 5, kUnlisted, kNoKey},
    {"uninstall", 4, "RegDeleteKeyA", ERROR_KEY_DELETED, kRemoveSource, 5, kUnlisted, kComplete},
};

class InjectedSetupFailures : public SetupTest {};

TEST_F(InjectedSetupFailures, EachFailingRegistryCallShowsItsCodeAndLeavesNoKeyOpen) {
  for (const InjectionCase &row : kInjections) {
    const bool installing = std::string(row.command) == "install";
    SCOPED_TRACE(std::string(row.command) + ", call " + std::to_string(row.call) + " (" +
                 row.function + ") fails with " + std::to_string(row.code));
    saved_.Restore();
    DeleteKey(kEventSourceKeyPath);
    WriteValue(kLsaKeyPath, kPackagesValueName, installing ? kUnlisted : kListed);
    if (!installing) PutInstalledSource();
    BoxRecorder boxes(LexsieveModule());
    RegistryCallLog calls(LexsieveModule());
    ASSERT_TRUE(boxes.installed() && calls.installed());
    calls.RefuseCall(row.call, row.code);
    const HandleSnapshot before = TakeHandleSnapshot();

    RunCommand(row.command, owner());

    const std::vector<std::string> made = calls.functions();
    ASSERT_GT(made.size(), row.call) << "got" << calls.Shown();
    EXPECT_EQ(made[row.call], row.function) << "got" << calls.Shown();
    EXPECT_EQ(made.size(), row.calls) << "got" << calls.Shown();

    const std::string warning =
        row.warning ? std::string(row.warning) + " (" + std::to_string(row.code) + ")" : "";
    EXPECT_EQ(boxes.boxes(),
              CommandBoxes(owner(), row.command, row.warning ? warning.c_str() : nullptr));

    EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), row.packages_after)
        << "\"Notification Packages\"";
    EXPECT_EQ(ReadSourceState(), row.source_after) << "the event source";

    EXPECT_TRUE(calls.open_keys().empty()) << "keys left open:" << calls.Shown();
    EXPECT_EQ(calls.stray_closes(), 0) << "closes of keys the module did not obtain";
    EXPECT_EQ(TakeHandleSnapshot(), before) << "got a different probe handle after the command";
  }
  std::printf("%zu failures injected into the setup steps\n",
              sizeof kInjections / sizeof kInjections[0]);
}

// A box that cannot be shown, as on a desktop that takes no windows: the commands ignore the
// box's result, so the registry work is the same and every box is still attempted once.
int failed_boxes = 0;

int WINAPI FailMessageBoxA(HWND, LPCSTR, LPCSTR, UINT) {
  ++failed_boxes;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}

TEST_F(InjectedSetupFailures, ABoxThatCannotBeShownChangesNothing) {
  saved_.Restore();
  DeleteKey(kEventSourceKeyPath);
  WriteValue(kLsaKeyPath, kPackagesValueName, kUnlisted);
  ScopedImport boxes(LexsieveModule(), "USER32.dll", "MessageBoxA",
                     reinterpret_cast<void *>(&FailMessageBoxA));
  ASSERT_TRUE(boxes.installed());
  struct Step {
    const char *command;
    int boxes;
    const RegistryValue &packages_after;
    SourceState source_after;
  };
  const Step steps[] = {
      {"install", 1, kListed, kComplete},
      {"uninstall", 1, kUnlisted, kNoKey},
      {"uninstall", 2, kUnlisted, kNoKey},  // the event source is gone: its warning, then failure
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.command);
    failed_boxes = 0;
    RunCommand(step.command, owner());
    EXPECT_EQ(failed_boxes, step.boxes) << "boxes attempted";
    EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), step.packages_after);
    EXPECT_EQ(ReadSourceState(), step.source_after);
  }
}

}  // namespace
