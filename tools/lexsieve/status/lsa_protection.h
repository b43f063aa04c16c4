// Whether LSA protection keeps Lexsieve out of the LSA. Platform-free.
//
// RunAsPPL under the Lsa key, and the RunAsPPL that Group Policy writes under
// HKLM\SOFTWARE\Policies\Microsoft\Windows\System: 0 off, 1 on with a UEFI lock, 2 on without.
// The policy wins where both are set. A protected LSA loads only packages signed for protected
// processes, which Lexsieve is not.
#pragma once

#include "tools/lexsieve/status/raw_value.h"
#include "tools/lexsieve/status/status_report.h"

enum class Protection {
  kNotSet,     // neither value: off, except on clean installs of recent Windows 11
  kOff,
  kOnWithUefiLock,
  kOn,
  kUnknown,    // a value of another type or size, or a number Windows does not document
  kUnreadable,
};

enum class ProtectionSource { kNone, kLsaKey, kPolicy };

struct ProtectionState {
  Protection protection;
  ProtectionSource source;  // the value that decides
  const RawValue *deciding;
  uint32_t value;           // its number, when it is a REG_DWORD
};

ProtectionState DecideProtection(const RawValue &lsa, const RawValue &policy);

// The "lsa_protection" check: error when on. Its errors are what the LSA reads at its next start.
Check ProtectionCheck(const RawValue &lsa, const RawValue &policy);
