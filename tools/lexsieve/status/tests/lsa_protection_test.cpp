/*
 * Tests how two registry values, one under the Lsa key and one written by Group Policy, decide
 * whether LSA protection is on, and what that means for loading Lexsieve. DecideProtection turns
 * the raw pair into a state and the source that decided it; ProtectionCheck takes the same pair
 * and gives the outcome and message. The table covers the decision and the outcome, the second
 * test the wording.
 */
#include "tools/lexsieve/status/lsa_protection.h"

#include <gtest/gtest.h>

#include "tools/lexsieve/status/tests/registry_bytes.h"

namespace {

// One pair of raw values with what both functions must make of it. The values keep their type and
// bytes, so that a wrong type or length can be told from a number.
struct ProtectionCase {
  const char *name;
  RawValue lsa;
  RawValue policy;
  Protection protection;
  ProtectionSource source;
  Outcome outcome;
};

// 0 is off, 1 on with UEFI lock and 2 on; being on is an error because Lexsieve is then not
// loaded. A policy value that is present decides even when it is malformed or unreadable: the rows
// with an empty REG_BINARY and with error 5 give a warning and do not fall back to the 0 under the
// Lsa key. The REG_SZ row gives its length as 2 so that the closing zero is part of the data.
const ProtectionCase kCases[] = {
    {"neither set", Absent(), Absent(), Protection::kNotSet, ProtectionSource::kNone,
     Outcome::kOk},
    {"off under the Lsa key", Dword(0), Absent(), Protection::kOff, ProtectionSource::kLsaKey,
     Outcome::kOk},
    {"on with UEFI lock", Dword(1), Absent(), Protection::kOnWithUefiLock,
     ProtectionSource::kLsaKey, Outcome::kError},
    {"on without", Dword(2), Absent(), Protection::kOn, ProtectionSource::kLsaKey,
     Outcome::kError},
    {"on by policy alone", Absent(), Dword(2), Protection::kOn, ProtectionSource::kPolicy,
     Outcome::kError},
    // The policy wins where both are set, either way.
    {"policy off over Lsa on", Dword(1), Dword(0), Protection::kOff, ProtectionSource::kPolicy,
     Outcome::kOk},
    {"policy on over Lsa off", Dword(0), Dword(1), Protection::kOnWithUefiLock,
     ProtectionSource::kPolicy, Outcome::kError},
    // What Windows makes of these is not documented: say so.
    {"a number beyond 2", Dword(3), Absent(), Protection::kUnknown, ProtectionSource::kLsaKey,
     Outcome::kWarning},
    {"a REG_SZ", Value(kRegSz, Utf16Bytes(std::string("1\0", 2))), Absent(),
     Protection::kUnknown, ProtectionSource::kLsaKey, Outcome::kWarning},
    {"a REG_DWORD of 2 bytes", Value(kRegDword, {1, 0}), Absent(), Protection::kUnknown,
     ProtectionSource::kLsaKey, Outcome::kWarning},
    {"a REG_QWORD", Value(kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}), Absent(), Protection::kUnknown,
     ProtectionSource::kLsaKey, Outcome::kWarning},
    {"an empty REG_BINARY policy over Lsa off", Dword(0), Value(kRegBinary, {}),
     Protection::kUnknown, ProtectionSource::kPolicy, Outcome::kWarning},
    {"unreadable policy", Dword(0), Unreadable(5), Protection::kUnreadable,
     ProtectionSource::kPolicy, Outcome::kWarning},
};

TEST(LsaProtection, ThePolicyWinsAndOnKeepsLexsieveOut) {
  for (const ProtectionCase &row : kCases) {
    SCOPED_TRACE(row.name);
    const ProtectionState state = DecideProtection(row.lsa, row.policy);
    // Cast to int so that a failure prints plain numbers for these scoped enums.
    EXPECT_EQ(static_cast<int>(state.protection), static_cast<int>(row.protection));
    EXPECT_EQ(static_cast<int>(state.source), static_cast<int>(row.source));
    const Check check = ProtectionCheck(row.lsa, row.policy);
    EXPECT_EQ(check.outcome, row.outcome) << check.message;
    // Holds for every row, also where nothing is set: the values tell about the next start, not
    // about the LSA running now.
    EXPECT_TRUE(check.at_next_start);
  }
}

TEST(LsaProtection, NamesTheValueThatDecides) {
  // The values disagree on purpose, 0 under the Lsa key and 2 by policy, so the message must name
  // both places and say which one wins.
  const std::string both = ProtectionCheck(Dword(0), Dword(2)).message;
  EXPECT_NE(both.find("on: RunAsPPL under HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\System "
                      "(Group Policy) is 2, which wins over RunAsPPL under "
                      "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa"),
            std::string::npos)
      << both;
  // The advice must fit the source: where the policy decides, it is the Group Policy setting that
  // has to change.
  EXPECT_NE(both.find("turn the Group Policy setting that writes it off"), std::string::npos);
  const std::string locked = ProtectionCheck(Dword(1), Absent()).message;
  EXPECT_NE(locked.find("on with a UEFI lock"), std::string::npos) << locked;
  EXPECT_NE(locked.find("does not load Lexsieve"), std::string::npos) << locked;
  // With neither value set the outcome is kOk, yet the message must still warn that newer Windows
  // versions may turn protection on by themselves.
  const std::string unset = ProtectionCheck(Absent(), Absent()).message;
  EXPECT_NE(unset.find("Windows 11 22H2 and later may run the LSA protected"), std::string::npos)
      << unset;
  // An empty REG_SZ: the message must give the type and the size found, here 0 bytes, and not a
  // number.
  const std::string typed = ProtectionCheck(Value(kRegSz, {}), Absent()).message;
  EXPECT_NE(typed.find("is REG_SZ of 0 bytes, not a REG_DWORD"), std::string::npos) << typed;
}

}  // namespace
