// The event source under the Security log: its key, an EventMessageFile that expands to an
// existing Lexsieve module (the event viewer reads the texts from it), and TypesSupported.
#pragma once

#include "tools/lexsieve/status/status_report.h"

// The "event_source" check. Its faults cost the events their texts, not the screening: warnings.
// With check_file false (a 32-bit program on 64-bit Windows) the file is not looked at.
Check EventSourceCheck(bool check_file);
