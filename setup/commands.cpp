// The administrator's commands under rundll32. Placeholders until the setup steps exist.
#include <windows.h>

extern "C" void CALLBACK about(HWND window, HINSTANCE instance, LPSTR command_line, int show) {
  (void)window;
  (void)instance;
  (void)command_line;
  (void)show;
}

extern "C" void CALLBACK install(HWND window, HINSTANCE instance, LPSTR command_line, int show) {
  (void)window;
  (void)instance;
  (void)command_line;
  (void)show;
}

extern "C" void CALLBACK uninstall(HWND window, HINSTANCE instance, LPSTR command_line,
                                   int show) {
  (void)window;
  (void)instance;
  (void)command_line;
  (void)show;
}
