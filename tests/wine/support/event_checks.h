// The shape of the error events a screening module writes: one per call, each under its own
// registration of the source, with no strings, data or user, and each registration released.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "tests/wine/support/event_log_recorder.h"

void ExpectOneErrorEventPerCall(const EventLogRecorder &recorder, size_t calls,
                                const std::string &source, DWORD identifier);
