/*
 * Converts text between UTF-16 and the ANSI code page by asking Windows for the length first and
 * then converting into a string of that size; UTF-8 is reached from ANSI by way of UTF-16.
 */
#include "tools/lexsieve/status/ansi_text.h"

#include <windows.h>

namespace {

std::string Narrow(UINT code_page, const std::wstring &text) {
  if (text.empty()) return "";
  // With an explicit source length no closing zero is counted or written, so length is the exact
  // size of the result.
  const int length = WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return "";
  std::string narrow(size_t(length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), &narrow[0], length, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace

std::string AnsiOf(const std::wstring &text) { return Narrow(CP_ACP, text); }

std::wstring WideOf(const std::string &ansi) {
  if (ansi.empty()) return L"";
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
  if (units <= 0) return L"";
  std::wstring wide(size_t(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), &wide[0], units);
  return wide;
}

std::string Utf8OfAnsi(const std::string &ansi) { return Narrow(CP_UTF8, WideOf(ansi)); }
