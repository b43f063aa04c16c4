#include "tools/audit/export_line.h"

#include <string.h>

#include "tools/common/wipe.h"
#include "hash_store/hash_text.h"
#include "tools/word_list/code_page_1252.h"

namespace {

const size_t kHexDigits = 32;
const size_t kMaxRidDigits = 10;  // a RID is a 32-bit number
// The empty LM hash (of no password) that every tool writes where no LM hash is stored.
const char kEmptyLm[] = "aad3b435b51404eeaad3b435b51404ee";
const char kNoPassword[] = "NO PASSWORD*********************";
const char kHistory[] = "_history";
const char kDisabled[] = "(status=Disabled)";
static_assert(sizeof kNoPassword - 1 == 32, "as wide as a hash");

bool IsBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

// 32 hex digits, or "NO PASSWORD" and stars (empty set).
bool ParseHash(const unsigned char *field, size_t length, HashEntry *hash, bool *empty) {
  *empty = false;
  if (length != kHexDigits) return false;
  if (memcmp(field, kNoPassword, kHexDigits) == 0) {
    *empty = true;
    return true;
  }
  Malformed why;
  return ParseHashLine(field, length, hash, &why);
}

bool SameLetters(const unsigned char *field, const char *lower) {
  for (size_t i = 0; lower[i] != 0; ++i) {
    unsigned char byte = field[i];
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    if (byte != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

// The name field: no control character, a user part after the last backslash that is not empty,
// and the history suffix taken off.
bool ParseName(const unsigned char *field, size_t length, ExportAccount *account) {
  size_t user = 0;
  for (size_t i = 0; i < length; ++i) {
    if (field[i] < 0x20 || field[i] == 0x7F) return false;
    if (field[i] == '\\') user = i + 1;
  }
  account->history = kCurrentPassword;
  const size_t suffix = sizeof kHistory - 1;
  // _historyN: up to 4 digits, more than any history a domain keeps (24).
  size_t digits = 0;
  while (digits < length && digits < 5 && field[length - 1 - digits] >= '0' &&
         field[length - 1 - digits] <= '9') {
    ++digits;
  }
  if (digits >= 1 && digits <= 4 && length >= user + suffix + digits &&
      memcmp(field + length - digits - suffix, kHistory, suffix) == 0) {
    uint32_t number = 0;
    for (size_t i = length - digits; i < length; ++i) number = number * 10 + (field[i] - '0');
    account->history = number;
    length -= digits + suffix;
  }
  if (length <= user) return false;
  account->name = field;
  account->name_length = length;
  account->user_offset = user;
  account->computer = field[length - 1] == '$';
  return true;
}

const unsigned char *FindColon(const unsigned char *from, const unsigned char *limit) {
  return static_cast<const unsigned char *>(memchr(from, ':', size_t(limit - from)));
}

// The lower case of a code point, by the simple mapping of the letters names are mostly made of.
uint32_t LowerCase(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;           // Latin-1
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178) {
    // Latin Extended-A pairs: even upper, odd lower, with two runs the other way round.
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_upper ? (c & 1) : !(c & 1)) return c + 1;
    return c;
  }
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;       // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                     // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

void AppendUtf8(uint32_t c, std::string *text) {
  if (c < 0x80) {
    text->push_back(char(c));
  } else if (c < 0x800) {
    text->push_back(char(0xC0 | c >> 6));
    text->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    text->push_back(char(0xE0 | c >> 12));
    text->push_back(char(0x80 | (c >> 6 & 0x3F)));
    text->push_back(char(0x80 | (c & 0x3F)));
  } else {
    text->push_back(char(0xF0 | c >> 18));
    text->push_back(char(0x80 | (c >> 12 & 0x3F)));
    text->push_back(char(0x80 | (c >> 6 & 0x3F)));
    text->push_back(char(0x80 | (c & 0x3F)));
  }
}

}  // namespace

ExportLineKind ParseExportLine(const unsigned char *line, size_t length, ExportAccount *account) {
  while (length > 0 && (line[length - 1] == '\r' || IsBlank(line[length - 1]))) --length;
  size_t start = 0;
  while (start < length && IsBlank(line[start])) ++start;
  if (start == length) return ExportLineKind::kBlank;
  if (length > kMaxExportLineBytes || memchr(line, 0, length) != nullptr) {
    return ExportLineKind::kMalformed;
  }
  const unsigned char *const limit = line + length;
  const unsigned char *at = line + start;
  const unsigned char *colon = FindColon(at, limit);
  if (colon == nullptr || !ParseName(at, size_t(colon - at), account)) {
    return ExportLineKind::kMalformed;
  }
  at = colon + 1;
  bool empty = false;
  account->disabled = false;
  account->lm = false;
  // name:NTHASH, nothing after it.
  if (size_t(limit - at) == kHexDigits) {
    if (!ParseHash(at, kHexDigits, &account->nt, &empty)) return ExportLineKind::kMalformed;
    if (empty) account->nt = EmptyPasswordHash();
    return ExportLineKind::kAccount;
  }
  // name:RID:LM:NT: then the rest of the pwdump fields and the suffixes.
  colon = FindColon(at, limit);
  if (colon == nullptr || colon == at || size_t(colon - at) > kMaxRidDigits) {
    return ExportLineKind::kMalformed;
  }
  for (const unsigned char *digit = at; digit < colon; ++digit) {
    if (*digit < '0' || *digit > '9') return ExportLineKind::kMalformed;
  }
  at = colon + 1;
  if (size_t(limit - at) < 2 * kHexDigits + 2 || at[kHexDigits] != ':' ||
      at[2 * kHexDigits + 1] != ':') {
    return ExportLineKind::kMalformed;
  }
  HashEntry lm;
  const bool lm_read = ParseHash(at, kHexDigits, &lm, &empty);
  WipeBytes(&lm, sizeof lm);
  if (!lm_read) return ExportLineKind::kMalformed;
  account->lm = !empty && !SameLetters(at, kEmptyLm);
  at += kHexDigits + 1;
  if (!ParseHash(at, kHexDigits, &account->nt, &empty)) return ExportLineKind::kMalformed;
  if (empty) account->nt = EmptyPasswordHash();
  at += kHexDigits + 1;
  // What follows: the empty fields (":::" in all) and the suffixes, or an older tool's comment
  // and home folder fields; only the status is read from it.
  const size_t rest = size_t(limit - at);
  const size_t disabled = sizeof kDisabled - 1;
  for (size_t i = 0; i + disabled <= rest; ++i) {
    if (at[i] == '(' && memcmp(at + i, kDisabled, disabled) == 0) account->disabled = true;
  }
  return ExportLineKind::kAccount;
}

std::string NameAsUtf8(const unsigned char *name, size_t length) {
  if (IsWellFormedUtf8(name, length)) return std::string(reinterpret_cast<const char *>(name), length);
  std::string text;
  for (size_t i = 0; i < length; ++i) AppendUtf8(CodePage1252Character(name[i]), &text);
  return text;
}

bool OwnNameHashes(const std::string &utf8_user, HashEntry *as_written, HashEntry *lower_case) {
  std::u16string units;
  Malformed why;
  // The word lists' reading: a name longer than any password is no password.
  if (!DecodeWordLine(reinterpret_cast<const unsigned char *>(utf8_user.data()),
                      utf8_user.size(), &units, &why)) {
    return false;
  }
  *as_written = NtHashOf(units);
  bool changed = false;
  for (char16_t &unit : units) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const char16_t lower = static_cast<char16_t>(LowerCase(unit));
    changed |= lower != unit;
    unit = lower;
  }
  // A name in lower case already is its own lower case: one hash is enough.
  *lower_case = changed ? NtHashOf(units) : *as_written;
  return true;
}

const HashEntry &EmptyPasswordHash() {
  static const HashEntry empty = NtHashOf(std::u16string());
  return empty;
}
