/*
 * Builds a SeenBox from a live window. ReadBox fills in the class, caption and owner itself, then
 * sends the box's address through EnumChildWindows to ReadChild, which adds the icon and text.
 */
#include "tests/wine/setup/dialog_reader.h"

#include "tests/common/escaped.h"

namespace {

std::string TextOf(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

BOOL CALLBACK ReadChild(HWND child, LPARAM box_address) {
  SeenBox &box = *reinterpret_cast<SeenBox *>(box_address);
  char class_name[64] = {};
  GetClassNameA(child, class_name, sizeof class_name);
  if (lstrcmpiA(class_name, "Static") != 0) return TRUE;
  // Icon and text both sit in Static controls, so the style's type bits tell them apart. The first
  // non-empty text is kept.
  if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    box.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
  } else if (box.text.empty()) {
    box.text = TextOf(child);
  }
  return TRUE;
}

}  // namespace

SeenBox ReadBox(HWND dialog) {
  SeenBox box;
  char class_name[64] = {};
  GetClassNameA(dialog, class_name, sizeof class_name);
  box.class_name = class_name;
  box.caption = TextOf(dialog);
  // SeenBox gives icon no default, so null must be set before the enumeration for a box without an
  // icon control.
  box.icon = nullptr;
  box.owner = GetWindow(dialog, GW_OWNER);
  EnumChildWindows(dialog, &ReadChild, reinterpret_cast<LPARAM>(&box));
  return box;
}

HICON IconOfStyle(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONWARNING: return LoadIconA(nullptr, IDI_WARNING);
    case MB_ICONINFORMATION: return LoadIconA(nullptr, IDI_INFORMATION);
    case MB_ICONERROR: return LoadIconA(nullptr, IDI_ERROR);
    default: return nullptr;
  }
}

void PrintTo(const SeenBox &box, std::ostream *out) {
  *out << box.class_name << " \"" << Escaped(box.caption) << "\": \"" << Escaped(box.text)
       << "\"";
}
