// Windows Installer as an administrator's script runs it: msiexec in its own process, its whole
// exit status read here (a Unix shell sees only the low 8 bits), and the verbose log it wrote.
// Beside it, everything of this machine that a Lexsieve package may touch, taken whole so that a
// test can say "left exactly as before".
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/wine/setup/setup_registry.h"

const DWORD kRestartRequired = ERROR_SUCCESS_REBOOT_REQUIRED;  // 3010

struct InstallerRun {
  bool started;
  DWORD status;
  std::string log;                  // the /l*v log
  bool outlived = false;            // msiexec had not ended within the bound, and was ended
  std::vector<std::string> alive;   // then: the processes it had started
  bool host_never_started = false;  // then: wine's refusal, not the package's hang
};

// msiexec OPTIONS /qn /l*v LOG; OPTIONS as on a command prompt ("/i C:\x.msi WORDLIST=...").
// msiexec gets a generous bound; past it, what it started and its log go to standard error and
// it is ended. The package's hang fails the test. Wine's refusal to start the host of the
// package's custom action ends this program with kStatusTryInNewPrefix, naming the test, since a
// machine that a half-run msiexec left behind cannot be judged.
InstallerRun RunInstaller(const std::string &options);
// The same, for options that the ANSI code page cannot spell (a WORDLIST outside it).
InstallerRun RunInstaller(const std::wstring &options);
// Text of the ANSI calls, for the wide ones.
std::wstring AnsiToWide(const std::string &text);

// What RunInstaller runs; tests of the bound alone change it.
struct InstallerSettings {
  std::string program = "msiexec";
  DWORD bound_ms = 5 * 60 * 1000;  // an installation takes seconds
  bool exit_on_refusal = true;
  std::string started_event;  // when named: the bound starts once the program sets this event
};
InstallerSettings &Installer();

// How many processes run under the file name, in any letter case.
int ProcessesNamed(const char *name);

// The package's custom actions: those that run code of its action DLL.
std::vector<std::string> CustomActionsOf(const std::string &package);

// A path as CMake writes it ("Z:/x/y.msi"), as Windows writes it.
std::string WindowsPath(std::string path);

// A value of the package's Property table, or "" when it has none.
std::string PackageProperty(const std::string &package, const char *name);

std::string ProgramDirectory();  // Program Files\Lexsieve
std::string InstalledProgram();  // lexsieve.exe in it

// The system's PATH as the registry holds it, which new processes get, and its entries, empty
// ones left out.
RegistryValue SystemPath();
void PutSystemPath(const RegistryValue &path);
std::vector<std::string> SystemPathEntries();

// A command run by cmd as from a newly opened command prompt: with the PATH that a new logon's
// environment gets from the registry. Its exit status, and what it wrote.
struct PromptRun {
  bool started;
  DWORD status;
  std::string output;  // standard output and error
};
PromptRun RunInNewPrompt(const std::string &command);

// The copy of the old store that the package keeps while an installation may fail, and the
// second package's event source.
std::string KeptStorePath();
extern const char kHashesSourceKeyPath[];

struct MachineState {
  RegistryValue packages;
  bool source = false;
  RegistryValue message_file, types_supported;
  bool module = false, program = false, program_directory = false, word_list = false;
  std::string module_bytes, program_bytes, word_list_bytes;
  bool hashes_source = false;
  RegistryValue hashes_message_file, hashes_types_supported;
  bool hashes_module = false, store = false, kept_store = false;
  std::string hashes_module_bytes, store_bytes;
  bool operator==(const MachineState &other) const;
};
void PrintTo(const MachineState &state, std::ostream *out);

MachineState TakeMachineState();

// Puts the package list, the word list and the store (each absent when null) and nothing else of
// Lexsieve's.
void PutBaseline(const RegistryValue &packages, const char *word_list,
                 const std::string *store = nullptr);
