// The state of the test prefix that lexsieve status reads: the module and the word list in the
// system directory, the LSA's package list and RunAsPPL, the policy's RunAsPPL, the event
// source, and a stand-in for the LSA's process. Each test row breaks one thing of the healthy
// state and puts it back after.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tools/common/owners.h"
#include "tools/lexsieve/status/raw_value.h"

extern const char kLsaKey[];
extern const char kPolicyKey[];
extern const char kEventSourceKey[];

// Writes a value with exactly these bytes, creating its key; false when it cannot.
bool SetValue(const char *subkey, const char *name, uint32_t type,
              const std::vector<unsigned char> &bytes);
void DeleteValue(const char *subkey, const char *name);
void DeleteKey(const char *subkey);

std::vector<unsigned char> Utf16(const std::string &text);  // "\0" in text stays a zero unit
std::vector<unsigned char> DwordBytes(uint32_t value);

// The module as built, the package list naming Lexsieve, the event source as setup writes it,
// no RunAsPPL, a word list of three lines. False when a part could not be put in place.
bool MakeHealthy();

// Puts bytes in place of the installed module; the old file is moved aside, since the test
// process itself has it loaded.
bool ReplaceModule(const std::string &bytes);
void RemoveModule();
std::string BuiltModuleBytes();
const char *OtherMachineName();
const char *OwnMachineName();

// Everything status reads, to show that it changed nothing.
struct MachineState {
  std::vector<RawValue> values;
  std::string module;
  std::string list;
  bool operator==(const MachineState &other) const;
};
MachineState ReadMachineState();

// A process named lsass.exe that has loaded a copy of the built module, or none.
class StandInLsa {
 public:
  explicit StandInLsa(bool with_module);
  ~StandInLsa();
  StandInLsa(const StandInLsa &) = delete;
  StandInLsa &operator=(const StandInLsa &) = delete;
  bool started() const { return started_; }
  DWORD id() const { return id_; }

 private:
  UniqueHandle process_;
  DWORD id_ = 0;
  bool started_ = false;
};
