// The administrator's commands under rundll32: about, install and uninstall. Each shows its
// outcome in a message box owned by the window the host passes; the rest of the host's
// arguments, the command line included, are ignored.
#include <windows.h>

#include "names/names.h"
#include "setup/registry_steps.h"
#include "setup/warning_text.h"

namespace {

const int kWarningBufferSize = 256;

// __DATE__ has the form "Oct  5 1997"; the build pins it to the last commit's time.
const char kAboutText[] =
    kEventSourceName ", version 1.0 (" __DATE__ ")\n"
    "Copyright (C) 2026 Lexsieve Project\n"  // as the version block's legal notice
    "\n"
    "Usage:\n"
    "   rundll32  lexsieve.dll,about - get this screen\n"
    "   rundll32  lexsieve.dll,install - install filter\n"
    "   rundll32  lexsieve.dll,uninstall - remove filter\n";

// Shows "message (code)" in a warning box captioned "Verbwarden".
void ShowSetupError(HWND owner, LONG code, const char *message) {
  char text[kWarningBufferSize];
  ComposeSetupWarning(text, kWarningBufferSize, message, code);
  MessageBoxA(owner, text, kEventSourceName, MB_OK | MB_ICONWARNING);
}

// A failed step's warning, owned by the window the host passed.
void WarnOfFailure(void *owner, int, SetupResult result) {
  if (!result) ShowSetupError(static_cast<HWND>(owner), result.code, result.warning);
}

void ShowOutcome(HWND owner, bool succeeded, const char *success, const char *failure,
                 const char *caption) {
  MessageBoxA(owner, succeeded ? success : failure, caption,
              MB_OK | (succeeded ? MB_ICONINFORMATION : MB_ICONERROR));
}

}  // namespace

extern "C" void CALLBACK about(HWND window, HINSTANCE, LPSTR, int) {
  MessageBoxA(window, kAboutText, "About", MB_OK | MB_ICONINFORMATION);
}

extern "C" void CALLBACK install(HWND window, HINSTANCE, LPSTR, int) {
  const bool succeeded = RunSetupSteps(kInstallSteps, &WarnOfFailure, window);
  ShowOutcome(window, succeeded, "Filter installed succefully.\nPlease reboot...",
              "Filter installation failed.", "Install");
}

extern "C" void CALLBACK uninstall(HWND window, HINSTANCE, LPSTR, int) {
  const bool succeeded = RunSetupSteps(kUninstallSteps, &WarnOfFailure, window);
  ShowOutcome(window, succeeded,
              "Filter uninstalled succefully.\nPlease reboot and then delete " kPackageName
              ".Dll from system32 directory.",
              "Filter uninstallation failed.", "UnInstall");
}
