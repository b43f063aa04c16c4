// The four setup steps that add and remove the module's two registry entries: the package name
// in the LSA's "Notification Packages" list, and the event-log source under the Security log.
// Each step opens or creates its key, uses it and closes it again; a failed step shows one
// warning box with the Win32 error code, owned by the given window.
#pragma once

#include <windows.h>

typedef bool SetupResult;

SetupResult AddNotificationPackage(HWND owner);
SetupResult RemoveNotificationPackage(HWND owner);
SetupResult AddEventSource(HWND owner);
SetupResult RemoveEventSource(HWND owner);

// Shows "message (code)" in a warning box captioned "Verbwarden".
void ShowSetupError(HWND owner, LONG code, const char *message);
