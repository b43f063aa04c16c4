// Event-log records laid out as ReadEventLogW hands them over, for the tests that read them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct BuiltEvent {
  uint32_t time_generated;
  uint32_t event_id;
  std::string source;
  std::vector<std::string> strings;
};

// One EVENTLOGRECORD: the fixed part, the source and computer names, the insertion strings,
// padding to 4 bytes, and the length again at the end.
inline std::vector<unsigned char> EventRecordBytes(const BuiltEvent &event) {
  std::vector<unsigned char> record(56, 0);
  auto put_dword = [&record](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  auto put_text = [&record](const std::string &text) {
    for (char c : text) {
      record.push_back(static_cast<unsigned char>(c));
      record.push_back(0);
    }
    record.push_back(0);
    record.push_back(0);
  };
  put_text(event.source);
  put_text("DC01");
  const uint32_t string_offset = static_cast<uint32_t>(record.size());
  for (const std::string &text : event.strings) put_text(text);
  while (record.size() % 4 != 0) record.push_back(0);
  const uint32_t length = static_cast<uint32_t>(record.size() + 4);
  record.resize(length);
  put_dword(0, length);
  put_dword(4, 0x654c664c);  // "LfLe"
  put_dword(12, event.time_generated);
  put_dword(16, event.time_generated);
  put_dword(20, event.event_id);
  record[24] = 1;  // EVENTLOG_ERROR_TYPE
  record[26] = static_cast<unsigned char>(event.strings.size());
  put_dword(36, string_offset);
  put_dword(length - 4, length);
  return record;
}
