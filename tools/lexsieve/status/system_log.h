// The System log's records since the machine last started, newest first, as the SAM's
// load-failure events are looked for in them.
#pragma once

#include <stdint.h>

#include <vector>

#include "tools/lexsieve/status/load_events.h"

// When this machine last started, in seconds since 1970 (UTC).
uint32_t LastStartTime();

struct SystemLog {
  std::vector<EventRecord> records;
  unsigned long error;  // 0 when the log was read to the start or to its end
};

SystemLog ReadSystemLogSince(uint32_t since);
