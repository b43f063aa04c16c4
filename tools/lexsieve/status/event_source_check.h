// The event source under the Security log: its key, an EventMessageFile that expands to an
// existing module of the package (the event viewer reads the texts from it), and TypesSupported.
#pragma once

#include "tools/lexsieve/status/package_names.h"
#include "tools/lexsieve/status/status_report.h"

// The "event_source" check. Its faults cost the events their texts, not the screening: warnings.
Check EventSourceCheck(const PackageNames &names = kWordListNames);
