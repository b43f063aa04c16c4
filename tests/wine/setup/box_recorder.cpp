#include "tests/wine/setup/box_recorder.h"

namespace {

BoxRecorder *current = nullptr;

int WINAPI RecordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  current->Record({owner, text ? text : "(null)", caption ? caption : "(null)", style});
  return IDOK;
}

}  // namespace

std::string Shown(const std::vector<ShownBox> &boxes) {
  std::string shown;
  for (const ShownBox &box : boxes) {
    char head[64];
    wsprintfA(head, "\n  owner %p, style 0x%02X, ", static_cast<void *>(box.owner), box.style);
    shown += head + ("\"" + box.caption + "\": \"");
    for (char c : box.text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    shown += "\"";
  }
  return boxes.empty() ? "no box" : shown;
}

BoxRecorder::BoxRecorder(HMODULE module)
    : import_(module, "USER32.dll", "MessageBoxA", reinterpret_cast<void *>(&RecordMessageBoxA)) {
  current = this;
}

BoxRecorder::~BoxRecorder() { current = nullptr; }

ShownBox WarningBox(HWND owner, const std::string &text) {
  return {owner, text, "Verbwarden", MB_OK | MB_ICONWARNING};
}

ShownBox InstalledBox(HWND owner) {
  return {owner, "Filter installed succefully.\nPlease reboot...", "Install",
          MB_OK | MB_ICONINFORMATION};
}

ShownBox InstallFailedBox(HWND owner) {
  return {owner, "Filter installation failed.", "Install", MB_OK | MB_ICONERROR};
}

ShownBox UninstalledBox(HWND owner) {
  return {owner,
          "Filter uninstalled succefully.\nPlease reboot and then delete Lexsieve.Dll from "
          "system32 directory.",
          "UnInstall", MB_OK | MB_ICONINFORMATION};
}

ShownBox UninstallFailedBox(HWND owner) {
  return {owner, "Filter uninstallation failed.", "UnInstall", MB_OK | MB_ICONERROR};
}
