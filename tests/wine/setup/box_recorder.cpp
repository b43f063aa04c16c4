/*
 * Diverts the module's MessageBoxA import to a function that notes each box, and builds the boxes
 * that tests expect to find noted. The replacement is a plain function with no object of its own,
 * so it reaches the recorder through one file-wide pointer, set by the constructor and cleared by
 * the destructor. Only one recorder may therefore live at a time.
 */
#include "tests/wine/setup/box_recorder.h"

#include "tests/common/escaped.h"

namespace {

BoxRecorder *current = nullptr;

int WINAPI RecordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  // A std::string cannot be made from a null pointer, so null is noted as "(null)".
  current->Record({owner, text ? text : "(null)", caption ? caption : "(null)", style});
  return IDOK;
}

}  // namespace

void PrintTo(const ShownBox &box, std::ostream *out) {
  char head[64];
  // wsprintfA is given no buffer size; the longest result, with a 16-digit pointer, is 42
  // characters.
  wsprintfA(head, "owner %p, style 0x%02X, ", static_cast<void *>(box.owner), box.style);
  *out << head << "\"" << Escaped(box.caption) << "\": \"" << Escaped(box.text) << "\"";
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
  // Boxes are compared whole, so this spelling must match the module's letter for letter.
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

std::vector<ShownBox> CommandBoxes(HWND owner, const std::string &command, const char *warning) {
  std::vector<ShownBox> boxes;
  if (warning != nullptr) boxes.push_back(WarningBox(owner, warning));
  const bool succeeded = warning == nullptr;
  if (command == "install") {
    boxes.push_back(succeeded ? InstalledBox(owner) : InstallFailedBox(owner));
  } else {
    // Any command but "install" lands here; "uninstall" with a warning gives the warning box, then
    // the failure box.
    boxes.push_back(succeeded ? UninstalledBox(owner) : UninstallFailedBox(owner));
  }
  return boxes;
}
