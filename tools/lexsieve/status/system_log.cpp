/*
 * Works out when the machine started and gathers the System log's records back to that moment.
 * ReadSystemLogSince reads backwards in batches, has ParseEventRecords split each one, and stops
 * after the batch in which a record older than since appears. On failure, error is set and the
 * records gathered so far are still returned.
 */
#include "tools/lexsieve/status/system_log.h"

#include <windows.h>

namespace {

// The newest records are read first; reading stops at the last start, or after this many.
const size_t kMostRecords = 200000;
const DWORD kFirstBuffer = 64 * 1024;
const DWORD kLargestBuffer = 1024 * 1024;  // a record holds at most 0x7FFFF bytes

uint32_t SecondsSince1970(const FILETIME &time) {
  const uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const uint64_t kTicksTo1970 = 116444736000000000ull;
  // FILETIME counts 100 ns ticks from 1601; a clock set before 1970 gives 0 instead of wrapping.
  return ticks < kTicksTo1970 ? 0 : static_cast<uint32_t>((ticks - kTicksTo1970) / 10000000);
}

}  // namespace

uint32_t LastStartTime() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  const uint64_t up = GetTickCount64() / 1000;
  const uint32_t seconds = SecondsSince1970(now);
  return up >= seconds ? 0 : static_cast<uint32_t>(seconds - up);
}

SystemLog ReadSystemLogSince(uint32_t since) {
  SystemLog log = {{}, 0};
  HANDLE handle = OpenEventLogW(nullptr, L"System");
  if (handle == nullptr) {
    log.error = GetLastError();
    return log;
  }
  std::vector<unsigned char> buffer(kFirstBuffer);
  bool older_seen = false;
  while (!older_seen && log.records.size() < kMostRecords) {
    DWORD read = 0, needed = 0;
    if (!ReadEventLogW(handle, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0,
                       buffer.data(), static_cast<DWORD>(buffer.size()), &read, &needed)) {
      const DWORD error = GetLastError();
      // Retries only when a larger buffer is asked for, so the loop cannot spin on the same size.
      if (error == ERROR_INSUFFICIENT_BUFFER && needed > buffer.size() &&
          needed <= kLargestBuffer) {
        buffer.resize(needed);
        continue;
      }
      if (error != ERROR_HANDLE_EOF) log.error = error;
      break;
    }
    // The count comes from outside this process: believe no more than the buffer holds.
    std::vector<EventRecord> records;
    const bool whole = ParseEventRecords(buffer.data(), read < buffer.size() ? read : buffer.size(),
                                         &records);
    for (const EventRecord &record : records) {
      if (record.time_generated < since) older_seen = true;
      // Older records are kept too, so callers must still compare times.
      log.records.push_back(record);
    }
    if (!whole || read == 0) {
      if (!whole) log.error = ERROR_INVALID_DATA;
      break;
    }
  }
  CloseEventLog(handle);
  return log;
}
