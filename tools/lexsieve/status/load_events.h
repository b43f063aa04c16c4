// The SAM's event 16953 in the System log, written when the LSA could not load a notification
// package at its start, read from the bytes that ReadEventLogW hands over. Platform-free, and
// bounds-checked: a record is believed only as far as the buffer holds it.
//
// Record layout (EVENTLOGRECORD): 14 DWORDs and 4 WORDs, 56 bytes, then the UTF-16 source name;
// the insertion strings at StringOffset, each zero-terminated, NumStrings of them; the record's
// Length first and again last.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/lexsieve/status/package_names.h"
#include "tools/lexsieve/status/status_report.h"

const uint32_t kPackageLoadFailedEvent = 16953;
const char kSamEventSource[] = "Microsoft-Windows-Directory-Services-SAM";

struct EventRecord {
  uint32_t time_generated;  // seconds since 1970, UTC
  uint32_t event_id;        // its low 16 bits; the qualifiers are dropped
  std::string source;       // non-ASCII as '?'
  std::vector<std::string> strings;
};

// The records in bytes[0, size), in the order they stand; false when a record is malformed,
// with the records before it kept.
bool ParseEventRecords(const unsigned char *bytes, size_t size, std::vector<EventRecord> *records);

struct LoadFailure {
  bool found;
  uint32_t time_generated;
  bool has_code;
  uint32_t code;  // the Win32 error the loader gave
};

// The newest event 16953 of the SAM that names the package and was written at or after since.
LoadFailure FindLoadFailure(const std::vector<EventRecord> &records, uint32_t since,
                            const PackageNames &names = kWordListNames);

// "the file or a module it depends on is missing" for 126, and so on.
std::string ExplainLoadError(uint32_t code, const PackageNames &names = kWordListNames);

// The "lsa_load_event" check. read_error is 0 when the log was read.
Check LoadEventCheck(const LoadFailure &failure, unsigned long read_error,
                     const PackageNames &names = kWordListNames);
