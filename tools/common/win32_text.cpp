#include "tools/common/win32_text.h"

#include <io.h>
#include <stdarg.h>

#include <vector>

namespace {

// Formats twice, first to measure and then to fill. The first pass uses up its argument list,
// hence the copy. "n=7" measures 3, takes a buffer of 4 with the terminator and returns 3
// characters; a formatting error returns an empty string.
std::string Formatted(const char *format, va_list arguments) {
  va_list again;
  va_copy(again, arguments);
  const int length = vsnprintf(nullptr, 0, format, arguments);
  std::vector<char> text(length > 0 ? size_t(length) + 1 : 1, '\0');
  if (length > 0) vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  return std::string(text.data(), length > 0 ? size_t(length) : 0);
}

}  // namespace

const char kWow64Refusal[] =
    "this is the 32-bit lexsieve.exe on 64-bit Windows, which is shown SysWOW64 where it asks "
    "for the System32 that the 64-bit LSA loads from; run the x64 lexsieve.exe, from the x64 "
    "package (Lexsieve-x64.msi), at a 64-bit prompt";

std::string ErrorText(DWORD code) {
  char text[512] = {};
  // Inserts are ignored because no arguments are supplied for a message's %1.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, text, sizeof text, nullptr);
  // "Access is denied.\r\n" loses its last three characters here; line breaks inside the text
  // become spaces below.
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    text[--length] = 0;
  }
  for (DWORD i = 0; i < length; ++i) {
    if (text[i] == '\r' || text[i] == '\n') text[i] = ' ';
  }
  const std::string number = "error " + std::to_string(code);
  return length == 0 ? number : number + ": " + std::string(text, length);
}

const char kFolderNotFile[] = "a folder, not a file: name the file in it";

std::string OpenErrorText(const std::wstring &path, DWORD code) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return kFolderNotFile;
  }
  return ErrorText(code);
}

// The length is passed explicitly, so the result carries no terminator of its own. A failed
// conversion returns an empty string, the same as empty input.
std::string NarrowOf(const std::wstring &text, UINT code_page) {
  if (text.empty()) return "";
  const int length = WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return "";
  std::string narrow(size_t(length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), &narrow[0], length, nullptr,
                      nullptr);
  return narrow;
}

std::wstring WideOf(const std::string &text, UINT code_page) {
  if (text.empty()) return L"";
  const int units = MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), nullptr, 0);
  if (units <= 0) return L"";
  std::wstring wide(size_t(units), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), &wide[0], units);
  return wide;
}

bool WriteText(FILE *stream, const std::wstring &text) {
  if (text.empty()) return true;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  // GetConsoleMode fails for a file or a pipe, which is what tells them from a console.
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    // What went through the stream before goes first.
    fflush(stream);
    DWORD written = 0;
    return WriteConsoleW(handle, text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
  }
  const std::string bytes = Utf8Of(text);
  return fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

bool WriteUtf8(FILE *stream, const std::string &text) {
  return WriteText(stream, WideOf(text, CP_UTF8));
}

bool PrintUtf8(FILE *stream, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const bool written = WriteText(stream, WideOf(Formatted(format, arguments), CP_UTF8));
  va_end(arguments);
  return written;
}

bool PrintAnsi(FILE *stream, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const bool written = WriteText(stream, WideOf(Formatted(format, arguments), CP_ACP));
  va_end(arguments);
  return written;
}
