// What the package finds of Lexsieve's on this machine before it changes anything, and carries
// to its rollback: the package list, both packages' event sources and modules, exactly as they
// were, and whether a breached-password store was in place (the store itself is too large for
// the record: KeepStore keeps it under a second name). The
// installer hands the record over as one string (the rollback action's data), so it is written
// and read here as text, free of platform calls.
#pragma once

#include <cstdint>
#include <string>

// A registry value as the wide registry calls give it: its type and its bytes.
struct SavedValue {
  bool present = false;
  uint32_t type = 0;
  std::string bytes;
  bool operator==(const SavedValue &other) const {
    return present == other.present && (!present || (type == other.type && bytes == other.bytes));
  }
};

struct MachineRecord {
  SavedValue packages;  // Notification Packages under the Lsa key
  bool source = false;  // the event source's key
  SavedValue message_file, types_supported;
  std::wstring module_path;  // where the package puts Lexsieve.dll
  bool module = false;       // a file was there
  std::string module_bytes;
  // The same of LexsieveHashes.
  bool hashes_source = false;
  SavedValue hashes_message_file, hashes_types_supported;
  std::wstring hashes_module_path;
  bool hashes_module = false;
  std::string hashes_module_bytes;
  std::wstring store_path;  // allhashes beside the modules
  bool store = false;       // a file was there
};

// The most of a file at a module's path that the record keeps: a Lexsieve module is some
// kilobytes, and the record travels in the installer's properties.
const size_t kMostRecordedModuleBytes = 4 << 20;

std::wstring EncodeRecord(const MachineRecord &record);

// False when the text is not a record that EncodeRecord wrote: the rollback then changes nothing.
bool DecodeRecord(const std::wstring &text, MachineRecord *record);

// "listed in it (REG_MULTI_SZ, 24 bytes)"-like words for the log: what a value holds.
std::string DescribeValue(const SavedValue &value);
