// What a call leaves behind: handles, and copies of a secret on the stack below the caller.
#pragma once

#include <windows.h>

#include <ntsecapi.h>

#include <cstddef>
#include <ostream>

#include "tools/common/password_filter.h"

// Wine counts no handles (GetProcessHandleCount reports 0), but it gives a new handle the lowest
// free slot: a probe created and closed before and after a batch of calls gets the same value
// back exactly when no handle leaked in between. On Windows the count itself tells.
struct HandleSnapshot {
  HANDLE probe;
  DWORD count;
  bool operator==(const HandleSnapshot &other) const {
    return probe == other.probe && count == other.count;
  }
};
HandleSnapshot TakeHandleSnapshot();
void PrintTo(const HandleSnapshot &snapshot, std::ostream *out);

// Zeroes 64 KB of the dead stack below the caller, so that a later look finds only what came
// after.
void ScrubDeadStack();

// Calls routine with the password (and the account's name, where given) and then, before anything
// else runs on this stack, counts how often the needle's bytes occur in the dead stack the call
// left below (up to 64 KB deep).
size_t LeftoversOfCall(PasswordFilterRoutine routine, UNICODE_STRING *password, const void *needle,
                       size_t length, BOOLEAN *verdict, UNICODE_STRING *account = nullptr);
