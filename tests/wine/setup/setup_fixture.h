// What every setup test starts from: the registry entries saved, to be put back afterwards, an
// owner window for the boxes, as rundll32 passes one, and the module's three commands.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/wine/setup/setup_registry.h"

// A hidden top-level window of this thread.
class OwnerWindow {
 public:
  OwnerWindow();
  ~OwnerWindow();
  HWND handle() const { return window_; }

 private:
  HWND window_;
};

// Calls the module's export as rundll32 does, with the given command line after the entry name.
void RunCommand(const char *command, HWND owner, const std::string &command_line = "");

class SetupTest : public testing::Test {
 protected:
  HWND owner() const { return owner_.handle(); }

  SavedSetupEntries saved_;
  OwnerWindow owner_;
};
