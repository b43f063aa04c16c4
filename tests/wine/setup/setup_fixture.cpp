/*
 * Gives the setup tests a real window to own the module's message boxes, and calls the module's
 * exports by name inside the test process.
 */
#include "tests/wine/setup/setup_fixture.h"

#include <vector>

#include "tests/wine/support/module_under_test.h"

typedef void(CALLBACK *CommandRoutine)(HWND, HINSTANCE, LPSTR, int);

OwnerWindow::OwnerWindow()
    : window_(CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr)) {}

OwnerWindow::~OwnerWindow() { DestroyWindow(window_); }

void RunCommand(const char *command, HWND owner, const std::string &command_line) {
  auto routine = reinterpret_cast<CommandRoutine>(
      reinterpret_cast<void *>(GetProcAddress(LexsieveModule(), command)));
  ASSERT_NE(routine, nullptr) << "no export " << command;
  // The entry takes a writable LPSTR, so it gets its own zero-terminated copy of the line.
  std::vector<char> line(command_line.begin(), command_line.end());
  line.push_back(0);
  routine(owner, LexsieveModule(), line.data(), SW_SHOWNORMAL);
}
