// The real host: rundll32 started as the administrator starts it, with the module in the system
// directory. Its boxes appear in the rundll32 process; this test reads each one from its window
// and presses OK by posting WM_COMMAND IDOK, then checks the registry after each command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/dialog_reader.h"
#include "tests/wine/setup/package_lists.h"
#include "tests/wine/setup/setup_registry.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"
#include "tools/common/owners.h"

namespace {

using namespace std::string_literals;

struct BoxSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindBoxOfProcess(HWND window, LPARAM search_address) {
  BoxSearch &search = *reinterpret_cast<BoxSearch *>(search_address);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char class_name[64] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (process != search.process || !IsWindowVisible(window) ||
      lstrcmpA(class_name, "#32770") != 0) {
    return TRUE;
  }
  search.found = window;
  return FALSE;
}

struct HostRun {
  DWORD exit_code = STILL_ACTIVE;
  std::vector<SeenBox> boxes;
  bool owners_in_host = true;  // every box owned by a window of the rundll32 process
};

// Runs "rundll32 <system directory>\Lexsieve.dll,<entry>", answering each box with OK.
HostRun RunHost(const std::string &entry) {
  HostRun run;
  const std::string command = "rundll32.exe " + ModulePath() + "," + entry;
  bool hung = false;
  const auto follow = [&](const PROCESS_INFORMATION &started) {
    run = HostRun();
    std::vector<HWND> answered;
    // A minute at most: a box that is never answered would keep the host running.
    for (int round = 0; round < 1200; ++round) {
      if (WaitForSingleObject(started.hProcess, 50) == WAIT_OBJECT_0) break;
      BoxSearch search = {started.dwProcessId, nullptr};
      EnumWindows(&FindBoxOfProcess, reinterpret_cast<LPARAM>(&search));
      if (search.found == nullptr ||
          std::find(answered.begin(), answered.end(), search.found) != answered.end()) {
        continue;
      }
      SeenBox box = ReadBox(search.found);
      DWORD owner_process = 0;
      GetWindowThreadProcessId(box.owner, &owner_process);
      run.owners_in_host =
          run.owners_in_host && box.owner != nullptr && owner_process == started.dwProcessId;
      run.boxes.push_back(box);
      answered.push_back(search.found);
      PostMessageA(search.found, WM_COMMAND, IDOK, 0);
    }
    hung = WaitForSingleObject(started.hProcess, 0) != WAIT_OBJECT_0;
    if (hung) {
      TerminateProcess(started.hProcess, 1);
      WaitForSingleObject(started.hProcess, INFINITE);
    }
  };
  const ProcessEnd end = RunProcess(command, nullptr, follow);
  if (!end.started) {
    ADD_FAILURE() << "cannot start " << command << ": error " << end.start_error;
    return run;
  }
  if (hung) ADD_FAILURE() << command << " did not end";
  run.exit_code = end.exit_code;
  return run;
}

void ExpectBoxes(const HostRun &run, const std::vector<ShownBox> &expected) {
  ASSERT_EQ(run.boxes.size(), expected.size()) << testing::PrintToString(run.boxes);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i));
    EXPECT_EQ(run.boxes[i].caption, expected[i].caption);
    EXPECT_EQ(run.boxes[i].text, expected[i].text);
  }
  EXPECT_TRUE(run.owners_in_host) << "a box without the host's window as its owner";
}

TEST(Rundll32, InstallsAndUninstallsTheModule) {
  SavedSetupEntries saved;
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  DeleteKey(kEventSourceKeyPath);

  const HostRun install = RunHost("install");
  ExpectBoxes(install, {InstalledBox(nullptr)});
  EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), MultiSz("scecli\0Lexsieve\0\0"s));
  EXPECT_EQ(ReadValue(kEventSourceKeyPath, "EventMessageFile"), ExpectedMessageFile());
  EXPECT_EQ(ReadValue(kEventSourceKeyPath, "TypesSupported"), ExpectedTypesSupported());

  // With words after the entry name, which the command ignores.
  const HostRun uninstall = RunHost("uninstall now, and quietly");
  ExpectBoxes(uninstall, {UninstalledBox(nullptr)});
  EXPECT_EQ(ReadValue(kLsaKeyPath, kPackagesValueName), MultiSz("scecli\0\0"s));
  EXPECT_FALSE(KeyExists(kEventSourceKeyPath)) << "the event-source key after uninstall";
}

// UTF-16 text in a binary value, as a script may leave it: neither command edits it, and each
// says so in its warning and its failure box.
TEST(Rundll32, LeavesUtf16TextInABinaryValueAsItIs) {
  SavedSetupEntries saved;
  const RegistryValue text = Value(REG_BINARY, Utf16Of("scecli\0rassfm\0\0"s));
  WriteStoredValue(kLsaKeyPath, kPackagesValueName, text);
  DeleteKey(kEventSourceKeyPath);

  const HostRun install = RunHost("install");
  ExpectBoxes(install, CommandBoxes(nullptr, "install", kNotAListToAdd));
  EXPECT_EQ(ReadStoredValue(kLsaKeyPath, kPackagesValueName), text);
  EXPECT_FALSE(KeyExists(kEventSourceKeyPath)) << "the event source after a failed first step";

  PutInstalledSource();
  const HostRun uninstall = RunHost("uninstall");
  ExpectBoxes(uninstall, CommandBoxes(nullptr, "uninstall", kNotAListToRemove));
  EXPECT_EQ(ReadStoredValue(kLsaKeyPath, kPackagesValueName), text);
  EXPECT_TRUE(KeyExists(kEventSourceKeyPath)) << "the event source after a failed first step";
}

}  // namespace
