// A Lexsieve module's own PasswordFilter, run in this process as the LSA calls it: loaded from
// the file the module gate checked and still holds (module_gate.h), its event-log calls caught
// (event_capture.h), so that a dry run leaves no record in the Security log. The dry run of
// lexsieve try and the self-checks of lexsieve status screen through it.
#pragma once

#include <windows.h>
#include <ntsecapi.h>

#include <string>
#include <vector>

#include "tools/common/event_capture.h"
#include "tools/common/module_gate.h"
#include "tools/common/owners.h"
#include "tools/common/password_filter.h"

enum class FilterLoad {
  kLoaded,
  kNotLoaded,         // the loader refused the file (error() says why)
  kNoPasswordFilter,  // it exports no PasswordFilter
  kNoEventLog,        // it does not import the event-log calls that the capture takes over
};

// One password makes a module report once at most; a few more are kept to be sure.
const size_t kScreeningEventsKept = 4;

struct Screening {
  bool refused = false;
  size_t event_count = 0;  // the events the module reported, of which the first few are kept
  CapturedEvent events[kScreeningEventsKept] = {};
};

class DryRunFilter {
 public:
  // Loads the module that the gate found usable at path (the same full path) and lets go of the
  // file once the image is mapped.
  FilterLoad Load(const std::wstring &path, ModuleCheck *check);
  // The loader's error, after kNotLoaded.
  DWORD error() const { return error_; }

  // The module's verdict on a password in UTF-16, as the LSA hands it over, and the events it
  // reported; for a filter whose Load gave kLoaded. The password is the caller's to wipe: it may
  // have more to do with it.
  Screening Screen(UNICODE_STRING *password) const;
  // The same for a password in the ANSI code page, converted to UTF-16 as the LSA would hand it
  // over; every copy of it is wiped, *ansi included.
  Screening ScreenAnsi(std::vector<char> *ansi) const;

 private:
  UniqueModule module_;
  PasswordFilterRoutine filter_ = nullptr;
  DWORD error_ = 0;
};
