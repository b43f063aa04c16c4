/*
 * Asks Windows for its product type and reports whether this machine is a domain controller, a
 * server or a workstation, with whose passwords are screened here. The answer is informative: the
 * outcome is OK, or a warning when the version call fails, and never an error.
 */
#include "tools/lexsieve/status/machine_role.h"

#include <windows.h>

#include "tools/common/win32_text.h"

Check MachineRoleCheck() {
  OSVERSIONINFOEXA version = {};
  // The size tells GetVersionExA that it was given the extended structure; with the shorter size
  // wProductType would not be filled in.
  version.dwOSVersionInfoSize = sizeof version;
  Check check = MakeCheck("role", "machine role", Outcome::kOk, "");
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&version))) {
    check.outcome = Outcome::kWarning;
    check.message = "cannot tell whether this is a domain controller (" +
                    ErrorText(GetLastError()) + ")";
    AddText(&check, "role", "unknown");
    return check;
  }
  if (version.wProductType == VER_NT_DOMAIN_CONTROLLER) {
    check.message = "a domain controller: the passwords of the domain's accounts are screened "
                    "here when they are set on this controller; install Lexsieve on every "
                    "writable controller of the domain";
    AddText(&check, "role", "domain_controller");
  } else {
    // Only the wording and the role text differ between server and workstation; a product type
    // that is neither controller nor server counts as a workstation.
    check.message = std::string("a ") +
                    (version.wProductType == VER_NT_SERVER ? "member or stand-alone server"
                                                           : "workstation") +
                    ": only the passwords of this machine's local accounts are screened here; "
                    "domain accounts are screened on the domain controllers";
    AddText(&check, "role", version.wProductType == VER_NT_SERVER ? "server" : "workstation");
  }
  return check;
}
