/*
 * Hands out passwords one line at a time, from a console with its echo off or from a file or pipe
 * of UTF-8 bytes. The constructor picks the path, and Next follows it, refilling a chunk buffer
 * and collecting one line from it. The console's old mode is also kept outside the object, where
 * the Ctrl+C handler can reach it; that is one slot, so only one console reader may live at a
 * time. Buffers that held password text are overwritten with zeros.
 */
#include "tools/try/password_lines.h"

namespace {

const DWORD kConsoleModeUnset = ~DWORD(0);
HANDLE console_to_restore = nullptr;
DWORD console_mode_to_restore = 0;

// Ctrl+C and closing the window end the program: give the console its echo back first.
BOOL WINAPI RestoreEchoOnExit(DWORD) {
  if (console_to_restore != nullptr) SetConsoleMode(console_to_restore, console_mode_to_restore);
  // FALSE passes the event on to the next handler, so the program still ends as usual.
  return FALSE;
}

}  // namespace

void WipeBytes(void *bytes, size_t length) {
  // Through volatile the writes must take place; a plain fill of memory that is not read again
  // could be optimised away.
  volatile unsigned char *at = static_cast<volatile unsigned char *>(bytes);
  for (size_t i = 0; i < length; ++i) at[i] = 0;
}

PasswordLines::PasswordLines(HANDLE input)
    : input_(input),
      console_(false),
      console_mode_(kConsoleModeUnset),
      first_line_(true),
      chunk_used_(0),
      chunk_length_(0),
      console_used_(0),
      console_length_(0) {
  DWORD mode = 0;
  // GetConsoleMode fails for a file or a pipe, which leaves console_ false and selects the byte
  // path.
  if (input != INVALID_HANDLE_VALUE && input != nullptr && GetConsoleMode(input, &mode)) {
    console_ = true;
    console_mode_ = mode;
    console_to_restore = input;
    console_mode_to_restore = mode;
    // The mode is saved and the handler installed before echo goes off, so an interruption in
    // between can still restore it.
    SetConsoleCtrlHandler(&RestoreEchoOnExit, TRUE);
    SetConsoleMode(input, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT);
  }
}

PasswordLines::~PasswordLines() {
  Wipe();
  WipeBytes(chunk_, sizeof chunk_);
  WipeBytes(console_chunk_, sizeof console_chunk_);
  RestoreConsole();
}

void PasswordLines::RestoreConsole() {
  // The unset mark makes a second call harmless, as when the destructor runs after an explicit
  // restore.
  if (console_mode_ == kConsoleModeUnset) return;
  SetConsoleMode(input_, console_mode_);
  SetConsoleCtrlHandler(&RestoreEchoOnExit, FALSE);
  console_mode_ = kConsoleModeUnset;
  console_to_restore = nullptr;
}

// Leaves the chunk buffers alone, since they may hold later lines not yet handed out.
void PasswordLines::Wipe() {
  WipeBytes(line_, sizeof line_);
  WipeBytes(units_, sizeof units_);
}

LineResult PasswordLines::Next(UNICODE_STRING *password) {
  password->Length = 0;
  password->MaximumLength = 0;
  // The caller gets a view of units_, not a copy: it holds until the next call or Wipe.
  password->Buffer = units_;
  return console_ ? NextFromConsole(password) : NextFromBytes(password);
}

LineResult PasswordLines::NextFromBytes(UNICODE_STRING *password) {
  DWORD length = 0;
  bool too_long = false;
  bool any = false;
  for (;;) {
    if (chunk_used_ == chunk_length_) {
      // What was read is screened by now: wipe it before reading the next piece.
      WipeBytes(chunk_, sizeof chunk_);
      chunk_used_ = chunk_length_ = 0;
      DWORD count = 0;
      if (!ReadFile(input_, chunk_, sizeof chunk_, &count, nullptr)) {
        const DWORD error = GetLastError();
        // A pipe whose writer has closed reports an error, but here it is simply the end of the
        // input.
        if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) return LineResult::kReadFailed;
        count = 0;
      }
      if (count == 0) {
        if (!any) return LineResult::kEnd;
        break;  // the last line, without a line end
      }
      chunk_length_ = count;
    }
    const unsigned char byte = chunk_[chunk_used_++];
    any = true;
    if (byte == '\n') break;
    // Excess bytes are dropped but still read up to the LF, so the next call starts on the next
    // line.
    if (length < kMaxLineBytes) {
      line_[length++] = byte;
    } else {
      too_long = true;
    }
  }
  if (too_long) return LineResult::kTooLong;
  if (length > 0 && line_[length - 1] == '\r') --length;
  DWORD start = 0;
  // For EF BB BF 61 0D 0A, five bytes are stored, the CR goes, start becomes 3, and one byte is
  // converted, giving a Length of 2.
  if (first_line_ && length >= 3 && line_[0] == 0xEF && line_[1] == 0xBB && line_[2] == 0xBF) {
    start = 3;
  }
  first_line_ = false;
  // MultiByteToWideChar rejects a length of 0, so an empty line has to leave before it.
  if (length == start) return LineResult::kPassword;  // the empty password
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char *>(line_ + start),
                                        int(length - start), units_, int(kMaxUnits));
  if (units == 0) {
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? LineResult::kTooLong
                                                       : LineResult::kNotUtf8;
  }
  password->Length = USHORT(units * sizeof(wchar_t));
  password->MaximumLength = password->Length;
  return LineResult::kPassword;
}

LineResult PasswordLines::NextFromConsole(UNICODE_STRING *password) {
  DWORD units = 0;
  bool too_long = false;
  bool any = false;
  for (;;) {
    if (console_used_ == console_length_) {
      WipeBytes(console_chunk_, sizeof console_chunk_);
      console_used_ = console_length_ = 0;
      DWORD count = 0;
      if (!ReadConsoleW(input_, console_chunk_, sizeof console_chunk_ / sizeof(wchar_t), &count,
                        nullptr)) {
        return any ? LineResult::kReadFailed : LineResult::kEnd;
      }
      if (count == 0) {
        if (!any) return LineResult::kEnd;
        break;
      }
      console_length_ = count;
    }
    const wchar_t unit = console_chunk_[console_used_++];
    any = true;
    if (unit == L'\n') break;
    // The one extra place is for the CR: a password of exactly kMaxUnits units plus CR fits, and
    // is within the limit once the CR is removed.
    if (units < kMaxUnits + 1) {
      units_[units++] = unit;
    } else {
      too_long = true;
    }
  }
  if (units > 0 && units_[units - 1] == L'\r') --units;
  if (too_long || units > kMaxUnits) return LineResult::kTooLong;
  // Tested after the CR is gone, as Ctrl+Z and Enter arrive as 0x1A, CR, LF.
  if (units == 1 && units_[0] == 0x1A) return LineResult::kEnd;  // Ctrl+Z
  password->Length = USHORT(units * sizeof(wchar_t));
  password->MaximumLength = password->Length;
  return LineResult::kPassword;
}
