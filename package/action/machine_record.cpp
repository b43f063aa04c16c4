/*
 * Turns a MachineRecord into one string of 14 fields and back, so that what was found before the
 * installation can reach the rollback. EncodeRecord joins the fields through the small encoders,
 * and DecodeRecord splits them and hands each to the matching decoder by its position, so the two
 * must change together. Decoding is all or nothing: one malformed field refuses the whole text.
 * Binary data travels as hex, which keeps zero bytes and separators out of the string.
 */
#include "package/action/machine_record.h"

#include <vector>

#include "tools/common/counts.h"

namespace {

// DecodeRecord wants this text exactly, so a change in the fields' order or meaning needs a new
// one; otherwise a record in the old layout could be read as the new.
const wchar_t kVersion[] = L"lexsieve-record-2";
// Neither hex nor a type number, so "absent" stays distinct from "there but empty": an empty file
// is "", an empty REG_SZ value "1:".
const wchar_t kAbsent[] = L"-";

std::wstring Hex(const std::string &bytes) {
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring hex;
  hex.reserve(2 * bytes.size());
  // The unsigned type matters: a byte such as 0xE9 in a signed char would be negative, and the
  // shift would index before the digits. Here it gives "e9".
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Only lower case is taken, as Hex writes nothing else; -1 marks any other character.
int Digit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// On failure *bytes may hold the part decoded so far, so callers must not use it then.
bool FromHex(const std::wstring &hex, std::string *bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  bytes->reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = Digit(hex[i]), low = Digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high << 4 | low);
  }
  return true;
}

// A value: "-", or its type in decimal, ':' and its bytes in hex.
std::wstring EncodeValue(const SavedValue &value) {
  if (!value.present) return kAbsent;
  // A REG_DWORD of 7 becomes "4:07000000", its bytes in the order the registry call gave them.
  return std::to_wstring(value.type) + L":" + Hex(value.bytes);
}

bool DecodeValue(const std::wstring &text, SavedValue *value) {
  *value = SavedValue();
  if (text == kAbsent) return true;
  const size_t colon = text.find(L':');
  // A 32-bit type has at most ten digits. The limit keeps the sum below from overflowing its 64
  // bits, and the check after the loop refuses what is still above 4294967295.
  if (colon == std::wstring::npos || colon == 0 || colon > 10) return false;
  uint64_t type = 0;
  for (size_t i = 0; i < colon; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    type = type * 10 + (text[i] - L'0');
  }
  if (type > 0xFFFFFFFFu) return false;
  value->present = true;
  value->type = static_cast<uint32_t>(type);
  return FromHex(text.substr(colon + 1), &value->bytes);
}

std::wstring Flag(bool on) { return on ? L"1" : L"0"; }

bool DecodeFlag(const std::wstring &text, bool *on) {
  if (text != L"0" && text != L"1") return false;
  *on = text == L"1";
  return true;
}

std::wstring EncodeFile(bool present, const std::string &bytes) {
  return present ? Hex(bytes) : std::wstring(kAbsent);
}

// An empty field is a file that was there with no bytes in it, and decodes as present.
bool DecodeFile(const std::wstring &text, bool *present, std::string *bytes) {
  *present = text != kAbsent;
  return !*present || FromHex(text, bytes);
}

std::vector<std::wstring> Fields(const std::wstring &text) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  // Empty fields are kept, and the piece after the last bar is added below: "a||b" gives three
  // fields, and an empty text gives one.
  for (size_t bar; (bar = text.find(L'|', start)) != std::wstring::npos; start = bar + 1) {
    fields.push_back(text.substr(start, bar - start));
  }
  fields.push_back(text.substr(start));
  return fields;
}

// Written as plain numbers because this file includes no Windows header; nullptr makes
// DescribeValue fall back to the number, as in "type 11".
const char *TypeName(uint32_t type) {
  switch (type) {
    case 0: return "REG_NONE";
    case 1: return "REG_SZ";
    case 2: return "REG_EXPAND_SZ";
    case 3: return "REG_BINARY";
    case 4: return "REG_DWORD";
    case 7: return "REG_MULTI_SZ";
    default: return nullptr;
  }
}

}  // namespace

// Fields in a fixed order, separated by '|', which no hex text, number or Windows path holds.
std::wstring EncodeRecord(const MachineRecord &record) {
  // The position of each field here is its index in DecodeRecord.
  return std::wstring(kVersion) + L"|" + EncodeValue(record.packages) + L"|" +
         Flag(record.source) + L"|" + EncodeValue(record.message_file) + L"|" +
         EncodeValue(record.types_supported) + L"|" + record.module_path + L"|" +
         EncodeFile(record.module, record.module_bytes) + L"|" + Flag(record.hashes_source) +
         L"|" + EncodeValue(record.hashes_message_file) + L"|" +
         EncodeValue(record.hashes_types_supported) + L"|" + record.hashes_module_path + L"|" +
         EncodeFile(record.hashes_module, record.hashes_module_bytes) + L"|" + record.store_path +
         L"|" + Flag(record.store);
}

bool DecodeRecord(const std::wstring &text, MachineRecord *record) {
  const std::vector<std::wstring> fields = Fields(text);
  // The count has to be checked before the fixed indexes below are used.
  if (fields.size() != 14 || fields[0] != kVersion) return false;
  // Filled apart from *record, which stays untouched unless every field is good.
  MachineRecord decoded;
  decoded.module_path = fields[5];
  decoded.hashes_module_path = fields[10];
  decoded.store_path = fields[12];
  if (!DecodeValue(fields[1], &decoded.packages) || !DecodeFlag(fields[2], &decoded.source) ||
      !DecodeValue(fields[3], &decoded.message_file) ||
      !DecodeValue(fields[4], &decoded.types_supported) ||
      !DecodeFile(fields[6], &decoded.module, &decoded.module_bytes) ||
      !DecodeFlag(fields[7], &decoded.hashes_source) ||
      !DecodeValue(fields[8], &decoded.hashes_message_file) ||
      !DecodeValue(fields[9], &decoded.hashes_types_supported) ||
      !DecodeFile(fields[11], &decoded.hashes_module, &decoded.hashes_module_bytes) ||
      !DecodeFlag(fields[13], &decoded.store) || decoded.module_path.empty() ||
      decoded.hashes_module_path.empty() || decoded.store_path.empty()) {
    return false;
  }
  *record = decoded;
  return true;
}

std::string DescribeValue(const SavedValue &value) {
  if (!value.present) return "absent";
  const char *name = TypeName(value.type);
  return std::string(name != nullptr ? name : "type " + std::to_string(value.type)) + ", " +
         Counted(value.bytes.size(), "byte", "bytes");
}
