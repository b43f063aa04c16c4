// The insertion strings of the package's events, made in fixed buffers on the caller's stack from
// the store's header and the account name the LSA passes. Free of any platform call, so that the
// native tests and the fuzzer run the very code the module runs. Every text is UTF-16 code units
// ending in a zero unit, as ReportEventW takes them.
#pragma once

#include <stdint.h>

typedef uint16_t EventUnit;

// The most code units of an account name an event shows: the longest user name Windows allows
// (UNLEN). A longer name is shown cut, ending in U+2026 (an ellipsis), so that a cut name is never
// taken for a whole one.
const uint32_t kAccountNameUnits = 256;
const EventUnit kCutMark = 0x2026;
// What stands for a unit that must not reach the log: a control character (C0, DEL, C1), which
// could break or forge the lines of the event's text, or a surrogate without its pair.
const EventUnit kReplacementUnit = 0xFFFD;

struct AccountNameText {
  EventUnit units[kAccountNameUnits + 2];  // the name, the cut mark, the zero
};

// The account name of `bytes` bytes at `name`, as an event shows it. Reads no unit at or past
// bytes / 2 (an odd last byte is not read), and at most kAccountNameUnits + 1 units of a longer
// name (the one past the cut, to tell whether a surrogate pair straddles it). A null name is the
// empty name.
void MakeAccountNameText(const uint16_t *name, uint32_t bytes, AccountNameText &text);

// A count in decimal digits: up to 20 of them.
struct DecimalText {
  EventUnit units[21];
};
void MakeDecimalText(uint64_t value, DecimalText &text);

// The first 8 bytes of a digest in 16 lower-case hex digits, as status prints the digest whole.
const uint32_t kDigestPrefixBytes = 8;
struct DigestPrefixText {
  EventUnit units[2 * kDigestPrefixBytes + 1];
};
void MakeDigestPrefixText(const unsigned char *digest, DigestPrefixText &text);

// Unix seconds as an ISO 8601 UTC time, 2026-12-24T23:07:16Z, as status shows the store's; a year
// past 9999 is written with all its digits, so that every value of the field has one text.
struct UtcTimeText {
  EventUnit units[32];
};
void MakeUtcTimeText(uint64_t seconds, UtcTimeText &text);
