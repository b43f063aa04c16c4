#include "tools/lexsieve/status/lsa_protection.h"

#include "names/names.h"
#include "tools/common/counts.h"
#include "tools/common/system_names.h"

namespace {

// The key text is joined at compile time, so kLsaRegistryKeyText has to be a macro that expands to
// a string literal.
const char kLsaValue[] = "RunAsPPL under " kLsaRegistryKeyText;
const char kPolicyValue[] =
    "RunAsPPL under HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\System (Group Policy)";

const char *ValueName(ProtectionSource source) {
  // Any source but the policy gives the Lsa value, kNone included, so the caller has to handle
  // kNone itself.
  return source == ProtectionSource::kPolicy ? kPolicyValue : kLsaValue;
}

// Where the policy decides, the administrator changes the policy; else the value itself.
std::string TurnOff(ProtectionSource source) {
  return source == ProtectionSource::kPolicy
             ? "turn the Group Policy setting that writes it off, or set it to 0"
             : "set it to 0";
}

const char *StateName(Protection protection) {
  switch (protection) {
    case Protection::kNotSet: return "not_set";
    case Protection::kOff: return "off";
    case Protection::kOnWithUefiLock: return "on_uefi_lock";
    case Protection::kOn: return "on";
    case Protection::kUnknown: return "unknown";
    case Protection::kUnreadable: return "unreadable";
  }
  // Reached only by a number outside the enum; the switch has no default, which lets a compiler
  // warn when a new state lacks a name.
  return "unknown";
}

}  // namespace

ProtectionState DecideProtection(const RawValue &lsa, const RawValue &policy) {
  // The policy decides by being present, not by being readable or valid. With the policy at 0 and
  // the Lsa value at 1 the result is kOff from kPolicy; a policy that cannot be read gives
  // kUnreadable, whatever the Lsa value says.
  const bool policy_set = policy.status != kValueAbsent;
  const RawValue &deciding = policy_set ? policy : lsa;
  ProtectionState state = {Protection::kNotSet, ProtectionSource::kNone, nullptr, 0};
  if (deciding.status == kValueAbsent) return state;
  state.source = policy_set ? ProtectionSource::kPolicy : ProtectionSource::kLsaKey;
  // Points at the caller's own RawValue, so the state must not outlive the arguments. It stays
  // null only when neither value is present.
  state.deciding = &deciding;
  if (deciding.status != kValueRead) {
    // The number is compared only after DwordOf has accepted the value; otherwise a value of the
    // wrong type could pass for 0 and be reported as off.
    state.protection = Protection::kUnreadable;
  } else if (!DwordOf(deciding, &state.value)) {
    state.protection = Protection::kUnknown;
  } else if (state.value == 0) {
    state.protection = Protection::kOff;
  } else if (state.value == 1) {
    state.protection = Protection::kOnWithUefiLock;
  } else if (state.value == 2) {
    state.protection = Protection::kOn;
  } else {
    state.protection = Protection::kUnknown;
  }
  return state;
}

Check ProtectionCheck(const RawValue &lsa, const RawValue &policy) {
  const ProtectionState state = DecideProtection(lsa, policy);
  const std::string name = state.source == ProtectionSource::kNone ? "" : ValueName(state.source);
  // Both set: say which one gave way.
  const std::string over = state.source == ProtectionSource::kPolicy && lsa.status != kValueAbsent
                               ? ", which wins over " + std::string(kLsaValue)
                               : "";
  const std::string value = std::to_string(state.value);
  Check check = MakeCheck("lsa_protection", "LSA protection", Outcome::kOk, "");
  switch (state.protection) {
    case Protection::kNotSet:
      check.message =
          "RunAsPPL is set neither under the Lsa key nor by Group Policy: off, except that clean "
          "installs of Windows 11 22H2 and later may run the LSA protected by default; the check "
          "of the running LSA tells whether it has loaded " kPackageName;
      break;
    case Protection::kOff:
      check.message = "off: " + name + " is 0" + over;
      break;
    case Protection::kOnWithUefiLock:
    case Protection::kOn:
      check.outcome = Outcome::kError;
      check.message =
          std::string(state.protection == Protection::kOn ? "on" : "on with a UEFI lock") + ": " +
          name + " is " + value + over +
          "; a protected LSA loads only packages signed for protected processes, so it does "
          "not load " kPackageName ": " + TurnOff(state.source) +
          (state.protection == Protection::kOnWithUefiLock
               ? ", clear the lock kept in the firmware"
               : "") +
          ", then restart";
      break;
    case Protection::kUnknown:
      check.outcome = Outcome::kWarning;
      check.message =
          name + " is " +
          (state.deciding->type == kRegDword && state.deciding->bytes.size() == 4
               ? value + ", a number Windows does not document (0 off, 1 and 2 on)"
               : RegistryTypeName(state.deciding->type) + " of " +
                     Counted(state.deciding->bytes.size(), "byte", "bytes") +
                     ", not a REG_DWORD") +
          over + ", so cannot tell whether the LSA runs protected: " + TurnOff(state.source) +
          " as a REG_DWORD, then restart";
      break;
    case Protection::kUnreadable:
      check.outcome = Outcome::kWarning;
      check.message = "cannot read " + name + " (error " +
                      std::to_string(state.deciding->status) +
                      "), so cannot tell whether the LSA runs protected: run lexsieve status as "
                      "an administrator";
      break;
  }
  check.at_next_start = true;
  AddText(&check, "state", StateName(state.protection));
  AddText(&check, "decided_by",
          state.source == ProtectionSource::kPolicy   ? "policy"
          : state.source == ProtectionSource::kLsaKey ? "lsa_key"
                                                      : "none");
  return check;
}
