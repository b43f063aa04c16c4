// Each command once with the real MessageBoxA under Xvfb, read back from the window that the
// administrator sees: a WH_CBT hook of this thread sees the box as it is activated, reads it and
// presses OK by posting WM_COMMAND IDOK. Without a display, MessageBoxA fails at once and no box
// is seen, which these checks report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/dialog_reader.h"
#include "tests/wine/setup/setup_fixture.h"

namespace {

std::vector<SeenBox> *seen = nullptr;
std::vector<HWND> *dismissed = nullptr;

LRESULT CALLBACK WatchBoxes(int code, WPARAM window_handle, LPARAM detail) {
  HWND window = reinterpret_cast<HWND>(window_handle);
  if (code == HCBT_ACTIVATE &&
      std::find(dismissed->begin(), dismissed->end(), window) == dismissed->end()) {
    SeenBox box = ReadBox(window);
    if (box.class_name == "#32770") {
      seen->push_back(box);
      dismissed->push_back(window);
      PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, window_handle, detail);
}

class RealBoxes : public SetupTest {
 protected:
  std::vector<SeenBox> Run(const char *command) {
    std::vector<SeenBox> boxes;
    std::vector<HWND> handled;
    seen = &boxes;
    dismissed = &handled;
    HHOOK hook = SetWindowsHookExA(WH_CBT, &WatchBoxes, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook, nullptr) << "SetWindowsHookExA";
    RunCommand(command, owner());
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    seen = nullptr;
    dismissed = nullptr;
    return boxes;
  }

  void ExpectSeen(const std::vector<SeenBox> &boxes, const std::vector<ShownBox> &expected) {
    ASSERT_EQ(boxes.size(), expected.size()) << testing::PrintToString(boxes);
    for (size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE("box " + std::to_string(i) + ": " + testing::PrintToString(boxes[i]));
      EXPECT_EQ(boxes[i].class_name, "#32770");
      EXPECT_EQ(boxes[i].caption, expected[i].caption);
      EXPECT_EQ(boxes[i].text, expected[i].text);
      EXPECT_EQ(boxes[i].icon, IconOfStyle(expected[i].style)) << "the icon";
      EXPECT_EQ(boxes[i].owner, owner()) << "the owner";
    }
  }
};

TEST_F(RealBoxes, AboutShowsItsBox) {
  const std::vector<SeenBox> boxes = Run("about");
  ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0].caption, "About");
  EXPECT_EQ(boxes[0].text.compare(0, 25, "Verbwarden, version 1.0 ("), 0) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("   rundll32  lexsieve.dll,uninstall - remove filter\n"),
            std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(boxes[0].icon, IconOfStyle(MB_ICONINFORMATION)) << "the icon";
  EXPECT_EQ(boxes[0].owner, owner());
}

TEST_F(RealBoxes, InstallThenUninstallShowTheirOutcome) {
  WriteValue(kLsaKeyPath, kPackagesValueName, Absent());
  DeleteKey(kEventSourceKeyPath);
  ExpectSeen(Run("install"), {InstalledBox(owner())});
  ExpectSeen(Run("uninstall"), {UninstalledBox(owner())});
  // Once more, for the warning of the failed step before the failure box.
  ExpectSeen(Run("uninstall"), {WarningBox(owner(), "Error removing event log entry (2)"),
                                UninstallFailedBox(owner())});
}

}  // namespace
