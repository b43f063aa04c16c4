// Reads a message box as the administrator sees it, from its window: the dialog class, the
// caption, the text of its Static control, the icon it shows and its owner. Works on the boxes of
// other processes too.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

struct SeenBox {
  std::string class_name;
  std::string caption;
  std::string text;
  HICON icon;
  HWND owner;
};

SeenBox ReadBox(HWND dialog);

// The shared system icon that a box of this style shows.
HICON IconOfStyle(UINT style);

// "class caption: text", escaped, for GoogleTest's messages.
void PrintTo(const SeenBox &box, std::ostream *out);
