// While a recorder lives, the module's import of MessageBoxA lands here: every box is kept, with
// its owner, text, caption and style, and answered with IDOK at once, as if the administrator had
// pressed OK.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/common/import_patch.h"

struct ShownBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
  bool operator==(const ShownBox &other) const {
    return owner == other.owner && text == other.text && caption == other.caption &&
           style == other.style;
  }
};

// "owner, style, caption: text", escaped, for GoogleTest's messages.
void PrintTo(const ShownBox &box, std::ostream *out);

class BoxRecorder {
 public:
  explicit BoxRecorder(HMODULE module);
  ~BoxRecorder();
  bool installed() const { return import_.installed(); }
  const std::vector<ShownBox> &boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

  void Record(const ShownBox &box) { boxes_.push_back(box); }

 private:
  std::vector<ShownBox> boxes_;
  ScopedImport import_;
};

// The boxes that the commands show, owned by owner.
ShownBox WarningBox(HWND owner, const std::string &text);
ShownBox InstalledBox(HWND owner);
ShownBox InstallFailedBox(HWND owner);
ShownBox UninstalledBox(HWND owner);
ShownBox UninstallFailedBox(HWND owner);

// What a command ("install" or "uninstall") shows: the warning of the step that failed, unless
// warning is null, then its outcome, which is success exactly when no step warned.
std::vector<ShownBox> CommandBoxes(HWND owner, const std::string &command, const char *warning);
