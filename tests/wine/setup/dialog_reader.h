// Reads a message box as the administrator sees it, from its window: the dialog class, the
// caption, the text of its Static control, the icon it shows and its owner. Works on the boxes of
// other processes too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

// "caption: text" with \n for line feeds.
std::string Shown(const SeenBox &box);
std::string Shown(const std::vector<SeenBox> &boxes);
