/*
 * Splits a handle's input into lines and hands each one out as UTF-16 in a buffer that the next
 * call reuses. The constructor asks once whether the handle is a console, and Next picks its path
 * from that. Bytes from a pipe or file gather in line_ and are decoded into units_ once the line
 * is complete; console input is UTF-16 already and goes straight to units_. What a read brought
 * beyond a line end waits in the chunk for the next call. The console's old mode is also kept at
 * file level, because the control handler is given no object.
 */
#include "tools/lexsieve/password_lines.h"

#include "tools/common/wipe.h"

namespace {

const DWORD kConsoleModeUnset = ~DWORD(0);
HANDLE console_to_restore = nullptr;
DWORD console_mode_to_restore = 0;

// Ctrl+C and closing the window end the program: give the console its echo back first.
BOOL WINAPI RestoreEchoOnExit(DWORD) {
  if (console_to_restore != nullptr) SetConsoleMode(console_to_restore, console_mode_to_restore);
  // FALSE passes the event on, so that the default handler still ends the process.
  return FALSE;
}

// The length of the sequence a lead byte starts, and the range its second byte must lie in, so
// that no code point is encoded longer than it needs, none is a surrogate and none is past
// U+10FFFF. 0: not a lead byte.
struct Lead {
  int length;
  unsigned char second_low, second_high;
};

// E0 needs a second byte from A0 up, since E0 9F BF would be U+07FF, which fits two bytes. ED
// stops at 9F, since ED A0 80 would be U+D800, and F4 at 8F, since F4 8F BF BF is U+10FFFF.
Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

LineResult DecodeUtf8(const unsigned char *bytes, DWORD length, wchar_t *units, DWORD capacity,
                      DWORD *count) {
  DWORD used = 0;
  for (DWORD at = 0; at < length;) {
    const Lead lead = LeadOf(bytes[at]);
    if (lead.length == 0 || DWORD(lead.length) > length - at) return LineResult::kNotUtf8;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    unsigned long point = lead.length == 1 ? bytes[at] : bytes[at] & (0x7F >> lead.length);
    for (int i = 1; i < lead.length; ++i) {
      const unsigned char next = bytes[at + i];
      const bool in_range = i == 1 ? next >= lead.second_low && next <= lead.second_high
                                   : (next & 0xC0) == 0x80;
      if (!in_range) return LineResult::kNotUtf8;
      point = point << 6 | (next & 0x3F);
    }
    at += DWORD(lead.length);
    // A code point past U+FFFF takes two units, a surrogate pair: both must fit.
    const DWORD needed = point > 0xFFFF ? 2 : 1;
    if (needed > capacity - used) return LineResult::kTooLong;
    if (needed == 2) {
      // U+1F600 leaves 0xF600: its top ten bits, 0x3D, give D83D and its low ten, 0x200, give
      // DE00.
      point -= 0x10000;
      units[used++] = wchar_t(0xD800 + (point >> 10));
      units[used++] = wchar_t(0xDC00 + (point & 0x3FF));
    } else {
      units[used++] = wchar_t(point);
    }
  }
  *count = used;
  return LineResult::kPassword;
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
  if (input != INVALID_HANDLE_VALUE && input != nullptr && GetConsoleMode(input, &mode)) {
    console_ = true;
    console_mode_ = mode;
    console_to_restore = input;
    console_mode_to_restore = mode;
    // Registered after both globals are set, as the handler runs on a thread of its own and may be
    // called at once.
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
  // The saved mode doubles as the flag, so that the destructor does nothing more here after an
  // explicit call.
  if (console_mode_ == kConsoleModeUnset) return;
  SetConsoleMode(input_, console_mode_);
  SetConsoleCtrlHandler(&RestoreEchoOnExit, FALSE);
  console_mode_ = kConsoleModeUnset;
  console_to_restore = nullptr;
}

void PasswordLines::Wipe() {
  WipeBytes(line_, sizeof line_);
  WipeBytes(units_, sizeof units_);
  // The chunks up to where reading stopped: the line's own bytes, and every line before it.
  WipeBytes(chunk_, chunk_used_);
  WipeBytes(console_chunk_, console_used_ * sizeof(wchar_t));
}

LineResult PasswordLines::Next(UNICODE_STRING *password) {
  // Results other than kPassword leave the string empty. An empty line is kPassword with Length 0,
  // so only the result tells them apart.
  password->Length = 0;
  password->MaximumLength = 0;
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
        // A pipe whose writer has closed it fails the read with an error instead of returning zero
        // bytes; both mean the end.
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
    if (length < kMaxLineBytes) {
      line_[length++] = byte;
    } else {
      too_long = true;
    }
  }
  if (too_long) return LineResult::kTooLong;
  if (length > 0 && line_[length - 1] == '\r') --length;
  DWORD start = 0;
  if (first_line_ && length >= 3 && line_[0] == 0xEF && line_[1] == 0xBB && line_[2] == 0xBF) {
    start = 3;
  }
  first_line_ = false;
  DWORD units = 0;
  const LineResult result = DecodeUtf8(line_ + start, length - start, units_, kMaxUnits, &units);
  if (result != LineResult::kPassword) return result;
  // At most 32767 * 2 = 65534 bytes, which the 16-bit Length can hold.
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
    // The slot past the limit is for the CR: 32767 units and a CR fit, and the CR is dropped
    // below. If the 32768th unit is not a CR, the count stays above the limit and the line is too
    // long.
    if (units < kMaxUnits + 1) {
      units_[units++] = unit;
    } else {
      too_long = true;
    }
  }
  if (units > 0 && units_[units - 1] == L'\r') --units;
  if (too_long || units > kMaxUnits) return LineResult::kTooLong;
  if (units == 1 && units_[0] == 0x1A) return LineResult::kEnd;  // Ctrl+Z
  password->Length = USHORT(units * sizeof(wchar_t));
  password->MaximumLength = password->Length;
  return LineResult::kPassword;
}
