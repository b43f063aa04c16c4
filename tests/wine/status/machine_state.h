// The state of the test prefix that lexsieve status reads: the module and the word list in the
// system directory, the LSA's package list and RunAsPPL, the policy's RunAsPPL, the event
// source, and a stand-in for the LSA's process. Each test row breaks one thing of the healthy
// state and puts it back after.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/common/owners.h"
#include "tools/lexsieve/status/raw_value.h"

extern const char kLsaKey[];
extern const char kPolicyKey[];
extern const char kEventSourceKey[];
extern const char kHashesSourceKey[];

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

// MakeHealthy, and the breached-password package beside it: LexsieveHashes.dll as built, listed
// after Lexsieve, its event source as install-hashes writes it, and the store HealthyStore().
// MakeHealthy alone takes all of that away again.
bool MakeHealthyWithHashes();
// A store that lexsieve build-hashes built from three words, built once; its header's
// self-check password.
const std::string &HealthyStore();
std::string StoreSelfCheckPassword();
// The same for LexsieveHashes.dll as ReplaceModule for Lexsieve.dll (RemoveHashesModule is
// the harness's).
bool ReplaceHashesModule(const std::string &bytes);

// Puts bytes in place of the installed module; the old file is moved aside, since the test
// process itself has it loaded.
bool ReplaceModule(const std::string &bytes);
void RemoveModule();
std::string BuiltModuleBytes();
const char *OtherMachineName();
const char *OwnMachineName();

// A file or folder as found: its attributes, size and time of last write, and its bytes where
// they are few (a list of 4 GiB is compared by the rest).
struct FileState {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  uint64_t size = 0;
  uint64_t written = 0;
  std::string bytes;
  bool operator==(const FileState &other) const;
};
FileState StateOf(const std::string &path);

// Everything status reads, to show that it changed nothing.
struct StatusInputs {
  std::vector<RawValue> values;
  FileState module;
  FileState list;
  FileState hashes_module;
  FileState store;
  std::vector<std::string> system_files;  // the names in the system directory
  bool operator==(const StatusInputs &other) const;
};
StatusInputs ReadStatusInputs();
// For GoogleTest: each value and file as a line (a file's bytes by their size and a checksum),
// then the names in the system directory.
void PrintTo(const StatusInputs &inputs, std::ostream *out);

// A symbolic link at link to the folder target. Wine's CreateSymbolicLink does nothing and
// reports success; wine shows a link of the host's file system as a link, so the host's ln makes
// it, and its rm takes it away again (wine's RemoveDirectory on such a link removes the folder).
// False when the link did not appear.
bool LinkToFolder(const std::string &link, const std::string &target);
bool RemoveLink(const std::string &link);

// A process named lsass.exe that has loaded a copy of the built module, or none; with_hashes,
// a copy of the built LexsieveHashes.dll too.
class StandInLsa {
 public:
  explicit StandInLsa(bool with_module, bool with_hashes = false);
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
