/*
 * Runs msiexec in its own process under a bound, and reads, compares and resets what a Lexsieve
 * package touches on this machine. The narrow RunInstaller widens its options for the wide one,
 * which builds the command line, waits inside a callback it hands to RunProcess, reads the log
 * back and, for a run past the bound, lets JudgeHang say whether wine or the package is to blame.
 * The settings behind Installer() are one object for the whole process, so a test that changes
 * them must put them back. Tests reset the machine with PutBaseline, take its state around a run
 * with TakeMachineState, and compare the two.
 */
#include "tests/wine/package/installer.h"

#include <gtest/gtest.h>
#include <msi.h>
#include <msiquery.h>
#include <stdio.h>
#include <tlhelp32.h>
#include <unistd.h>
#include <userenv.h>

#include <algorithm>

#include "tests/wine/package/installer_wait.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"
#include "tools/common/owners.h"
#include "tools/common/system_names.h"
#include "tools/common/win32_text.h"

namespace {

// GetTempPathA ends its path with a backslash, so callers append a file name directly.
std::string TempDirectory() {
  char path[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, path);
  return path;
}

// A folder under this name counts as absent; DirectoryExists is the counterpart.
bool FileExists(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Gives a size in place of the bytes, so that a failed comparison stays readable. An empty file
// shows as "0 bytes", apart from "absent".
std::string Summary(bool present, const std::string &bytes) {
  return present ? std::to_string(bytes.size()) + " bytes" : "absent";
}

}  // namespace

// Taken from freshly built settings, so it stays at five minutes when a test shortens
// Installer().bound_ms. It bounds the wait for the started event.
const DWORD kDefaultBound = InstallerSettings().bound_ms;

InstallerSettings &Installer() {
  static InstallerSettings settings;
  return settings;
}

// The first call only measures and the second fills. The length is passed explicitly, so no
// terminating null is counted, and empty text measures 0 and skips the second call.
std::wstring AnsiToWide(const std::string &text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], length);
  return wide;
}

InstallerRun RunInstaller(const std::string &options) { return RunInstaller(AnsiToWide(options)); }

InstallerRun RunInstaller(const std::wstring &options) {
  // The log has one fixed name, so runs must follow one another. The old log goes first, or a
  // msiexec that ends before writing would be judged by the previous run's lines.
  const std::string log = TempDirectory() + "lexsieve-installer.log";
  DeleteFileA(log.c_str());
  const InstallerSettings &settings = Installer();
  // Options /i "C:\x.msi" become: msiexec /i "C:\x.msi" /qn /l*v "LOG". The program is put in as
  // it stands, so a path with blanks has to bring its own quotes.
  const std::wstring line =
      AnsiToWide(settings.program) + L" " + options + L" /qn /l*v \"" + AnsiToWide(log) + L"\"";
  // Status 0 is also ERROR_SUCCESS, so it means something only once started is true.
  InstallerRun run = {false, 0, ""};
  // msiexec's output goes nowhere: the log holds what it says.
  UniqueFile nowhere(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  // A child can use a standard handle only if it inherits it, and CreateFileA without security
  // attributes gives one that is not inherited.
  SetHandleInformation(nowhere.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  UniqueHandle started_event;
  if (!settings.started_event.empty()) {
    started_event.reset(CreateEventA(nullptr, TRUE, FALSE, settings.started_event.c_str()));
  }
  // Does the waiting while the process runs; what it leaves in run is read after RunProcess
  // returns.
  const auto follow = [&](const PROCESS_INFORMATION &started) {
    if (started_event) {
      const HANDLE either[] = {started_event.get(), started.hProcess};
      WaitForMultipleObjects(2, either, FALSE, kDefaultBound);
    }
    // The bound counts from here. With an event named, a bound of 1000 ms therefore leaves out the
    // time the program took to start.
    run.outlived = WaitForSingleObject(started.hProcess, settings.bound_ms) == WAIT_TIMEOUT;
    if (!run.outlived) return;
    // The list is taken before anything is ended, as JudgeHang needs what was alive at the bound.
    run.alive = ProcessesStartedBy(started.dwProcessId);
    EndWithEverythingItStarted(started.hProcess, started.dwProcessId);
  };
  const ProcessEnd end =
      RunProcess(line, WithStandardHandles(nullptr, nowhere.get(), nowhere.get()), follow);
  run.started = end.started;
  if (!run.started) return run;
  run.status = end.exit_code;
  run.log = ReadWholeFile(log);
  // From here on only hangs are dealt with; a run that ended in time goes back with its status and
  // log.
  if (!run.outlived) return run;

  std::string why;
  run.host_never_started =
      JudgeHang(run.alive, run.log, CustomActionsOf(WindowsPath(LEXSIEVE_PACKAGE)), &why) ==
      HangVerdict::kHostNeverStarted;
  std::string alive;
  for (const std::string &process : run.alive) alive += "\n  " + process;
  // Goes to standard error for either verdict, before the test fails or the program ends. The
  // bound is shown in whole seconds: 300000 ms as 300 s.
  const std::string evidence = Utf8Of(line) + " had not ended after " +
                               std::to_string(settings.bound_ms / 1000) +
                               " s and was ended; processes it had started, alive then:" +
                               (alive.empty() ? " none" : alive) + "\n" + LogTail(run.log);
  fprintf(stderr, "test support: %s\n", evidence.c_str());
  // GoogleTest gives null here when no test is running.
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      test ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
  if (!run.host_never_started) {
    // A non-fatal failure: the test is marked failed but goes on, and can still read outlived,
    // alive and the log.
    ADD_FAILURE() << "the package hangs: " << why;
    return run;
  }
  fprintf(stderr, "test support: %s says nothing of the package: %s\n", name.c_str(), why.c_str());
  if (settings.exit_on_refusal) {
    fprintf(stderr,
            "test support: its machine is half-changed, so package_tests.exe ends here with "
            "status %d, and the package tests run again in a new prefix\n",
            kStatusTryInNewPrefix);
    // _exit flushes no stdio buffers, hence the two flushes. No TearDown runs either, so nothing
    // more is asked of msiexec in the half-changed prefix.
    fflush(stdout);
    fflush(stderr);
    _exit(kStatusTryInNewPrefix);
  }
  // Reached after wine's refusal only with exit_on_refusal off: no failure is recorded, and the
  // caller has to look at host_never_started.
  return run;
}

// Picks the rows whose Source is 'Action', which leaves out actions that only set data, such as
// Register.Data. A package that cannot be opened or queried gives an empty list, and then no
// started action counts as the package's own.
std::vector<std::string> CustomActionsOf(const std::string &package) {
  std::vector<std::string> actions;
  MSIHANDLE database = 0;
  if (MsiOpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) {
    return actions;
  }
  // PMSIHANDLE closes the handle when the scope ends, on the early returns too. The view is
  // declared later and so is closed before its database.
  PMSIHANDLE owned_database = database;
  MSIHANDLE view = 0, record = 0;
  if (MsiDatabaseOpenViewA(database,
                           "SELECT `Action` FROM `CustomAction` WHERE `Source` = 'Action'",
                           &view) != ERROR_SUCCESS) {
    return actions;
  }
  PMSIHANDLE owned_view = view;
  if (MsiViewExecute(view, 0) != ERROR_SUCCESS) return actions;
  while (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
    // Owned inside the loop, so each record is closed before the next is fetched.
    PMSIHANDLE owned_record = record;
    char buffer[256] = {};
    // The call takes the buffer's size here and overwrites it with the text's length, so it is set
    // anew for each record.
    DWORD size = sizeof buffer;
    if (MsiRecordGetStringA(record, 1, buffer, &size) == ERROR_SUCCESS) actions.push_back(buffer);
  }
  return actions;
}

std::string WindowsPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A package that cannot be opened gives "" just as a missing property does. The name goes between
// single quotes in the query, so it must hold none itself.
std::string PackageProperty(const std::string &package, const char *name) {
  MSIHANDLE database = 0;
  if (MsiOpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) {
    return "";
  }
  PMSIHANDLE owned_database = database;
  const std::string query =
      std::string("SELECT `Value` FROM `Property` WHERE `Property` = '") + name + "'";
  MSIHANDLE view = 0, record = 0;
  std::string value;
  if (MsiDatabaseOpenViewA(database, query.c_str(), &view) == ERROR_SUCCESS) {
    PMSIHANDLE owned_view = view;
    if (MsiViewExecute(view, 0) == ERROR_SUCCESS && MsiViewFetch(view, &record) == ERROR_SUCCESS) {
      PMSIHANDLE owned_record = record;
      char buffer[512] = {};
      DWORD size = sizeof buffer;
      if (MsiRecordGetStringA(record, 1, buffer, &size) == ERROR_SUCCESS) value = buffer;
    }
  }
  return value;
}

std::string ProgramDirectory() {
  // This test program has the package's architecture, so its Program Files is the package's.
  char path[MAX_PATH] = {};
  ExpandEnvironmentStringsA("%ProgramFiles%", path, MAX_PATH);
  return std::string(path) + "\\Lexsieve";
}

std::string InstalledProgram() { return ProgramDirectory() + "\\lexsieve.exe"; }

const char kEnvironmentKeyPath[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

RegistryValue SystemPath() { return ReadValue(kEnvironmentKeyPath, "Path"); }
void PutSystemPath(const RegistryValue &path) { WriteValue(kEnvironmentKeyPath, "Path", path); }

// The added ";" closes the last entry, and the null that ends a registry string closes one too:
// "C:\a;;C:\b" with its null gives C:\a and C:\b.
std::vector<std::string> SystemPathEntries() {
  const RegistryValue path = SystemPath();
  std::vector<std::string> entries;
  std::string entry;
  for (char c : path.bytes + ";") {
    if (c != ';' && c != '\0') {
      entry += c;
      continue;
    }
    if (!entry.empty()) entries.push_back(entry);
    entry.clear();
  }
  return entries;
}

// PATH as a new logon's environment block has it, made afresh from the registry; "" when none.
std::string FreshPath() {
  void *environment = nullptr;
  // A null token asks for the system's variables only, and FALSE keeps this process's own
  // environment out of the block.
  if (!CreateEnvironmentBlock(&environment, nullptr, FALSE)) return "";
  std::string path;
  // The block is a run of null-terminated strings that ends with an empty one; each step skips a
  // string and its null.
  for (const wchar_t *entry = static_cast<const wchar_t *>(environment); *entry;
       entry += wcslen(entry) + 1) {
    // Letter case is ignored because the registry spells the name "Path". The "=" in the
    // comparison keeps PATHEXT out.
    if (_wcsnicmp(entry, L"PATH=", 5) == 0) {
      const std::wstring wide = entry + 5;
      path.assign(wide.begin(), wide.end());  // the paths here are all ASCII
    }
  }
  DestroyEnvironmentBlock(environment);
  return path;
}

PromptRun RunInNewPrompt(const std::string &command) {
  PromptRun run = {false, 0, ""};
  const std::string fresh = FreshPath();
  if (fresh.empty()) return run;
  // The prompt inherits this process's environment, with the PATH a new one gets.
  char old_path[32768] = {};
  const DWORD old_length = GetEnvironmentVariableA("PATH", old_path, sizeof old_path);
  // Changes PATH for this whole process until it is put back below, so every way out after this
  // line must pass the restore.
  SetEnvironmentVariableA("PATH", fresh.c_str());
  const std::string output = TempDirectory() + "lexsieve-prompt.txt";
  {
    // TRUE makes the file's handle inheritable, which cmd needs to write to it. The inner scope
    // closes the file before it is read back and deleted.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // A file, not a pipe: what cmd starts may outlive it and hold a pipe open.
    UniqueFile file(CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, 0, nullptr));
    if (file) {
      const ProcessEnd end = RunProcess("cmd /c " + command,
                                        WithStandardHandles(nullptr, file.get(), file.get()),
                                        nullptr);
      run.started = end.started;
      run.status = end.exit_code;
    }
  }
  // A length of 0 means there was no PATH to keep, and a null value then removes the variable
  // again.
  SetEnvironmentVariableA("PATH", old_length > 0 && old_length < sizeof old_path ? old_path
                                                                                 : nullptr);
  run.output = ReadWholeFile(output);
  DeleteFileA(output.c_str());
  return run;
}

// Compares the whole file name, extension included: "lexsieve.exe", not "lexsieve".
int ProcessesNamed(const char *name) {
  int alive = 0;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry = {};
  // Process32First fails unless the structure's size is filled in first.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more;
       more = Process32Next(snapshot.get(), &entry)) {
    alive += lstrcmpiA(entry.szExeFile, name) == 0;
  }
  return alive;
}

std::string KeptStorePath() { return HashStorePath() + ".kept-by-package"; }
// Both names must be string literals, since they are joined at compile time.
const char kHashesSourceKeyPath[] = kSecurityLogRegistryKey kHashesEventSourceName;

// A field added to MachineState has to be added here and in TakeMachineState, or a change in it
// goes unnoticed. The kept store is compared by presence alone.
bool MachineState::operator==(const MachineState &other) const {
  return packages == other.packages && source == other.source &&
         hashes_source == other.hashes_source && hashes_message_file == other.hashes_message_file &&
         hashes_types_supported == other.hashes_types_supported &&
         hashes_module == other.hashes_module && hashes_module_bytes == other.hashes_module_bytes &&
         store == other.store && store_bytes == other.store_bytes &&
         kept_store == other.kept_store &&
         message_file == other.message_file && types_supported == other.types_supported &&
         module == other.module && module_bytes == other.module_bytes && program == other.program &&
         program_bytes == other.program_bytes && program_directory == other.program_directory &&
         word_list == other.word_list && word_list_bytes == other.word_list_bytes;
}

// GoogleTest finds this overload by the type's namespace and uses it in failure messages. An event
// source's values are printed only when its key exists.
void PrintTo(const MachineState &state, std::ostream *out) {
  *out << "{packages ";
  PrintTo(state.packages, out);
  *out << "; event source ";
  if (state.source) {
    PrintTo(state.message_file, out);
    *out << ", ";
    PrintTo(state.types_supported, out);
  } else {
    *out << "absent";
  }
  *out << "; module " << Summary(state.module, state.module_bytes) << "; program "
       << Summary(state.program, state.program_bytes) << "; program folder "
       << (state.program_directory ? "present" : "absent") << "; word list "
       << Summary(state.word_list, state.word_list_bytes) << "; LexsieveHashes source ";
  if (state.hashes_source) {
    PrintTo(state.hashes_message_file, out);
    *out << ", ";
    PrintTo(state.hashes_types_supported, out);
  } else {
    *out << "absent";
  }
  *out << "; LexsieveHashes.dll " << Summary(state.hashes_module, state.hashes_module_bytes)
       << "; store " << Summary(state.store, state.store_bytes) << "; kept store "
       << (state.kept_store ? "present" : "absent") << "}";
}

// Only reads. Presence and bytes are recorded separately, so an empty file is told from a missing
// one.
MachineState TakeMachineState() {
  MachineState state;
  state.packages = ReadValue(kLsaKeyPath, kPackagesValueName);
  state.source = KeyExists(kEventSourceKeyPath);
  state.message_file = ReadValue(kEventSourceKeyPath, "EventMessageFile");
  state.types_supported = ReadValue(kEventSourceKeyPath, "TypesSupported");
  state.module = FileExists(ModulePath());
  state.module_bytes = ReadWholeFile(ModulePath());
  state.program = FileExists(InstalledProgram());
  state.program_bytes = ReadWholeFile(InstalledProgram());
  state.program_directory = DirectoryExists(ProgramDirectory());
  state.word_list = FileExists(WordListPath());
  state.word_list_bytes = ReadWholeFile(WordListPath());
  state.hashes_source = KeyExists(kHashesSourceKeyPath);
  state.hashes_message_file = ReadValue(kHashesSourceKeyPath, "EventMessageFile");
  state.hashes_types_supported = ReadValue(kHashesSourceKeyPath, "TypesSupported");
  state.hashes_module = FileExists(HashesModulePath());
  state.hashes_module_bytes = ReadWholeFile(HashesModulePath());
  state.store = FileExists(HashStorePath());
  state.store_bytes = ReadWholeFile(HashStorePath());
  state.kept_store = FileExists(KeptStorePath());
  return state;
}

// Resets the registry entries, the word list and the stores; it does not touch the modules or the
// program's folder.
void PutBaseline(const RegistryValue &packages, const char *word_list, const std::string *store) {
  WriteValue(kLsaKeyPath, kPackagesValueName, packages);
  DeleteKey(kEventSourceKeyPath);
  DeleteKey(kHashesSourceKeyPath);
  if (word_list != nullptr) {
    WriteWordList(word_list);
  } else {
    DeleteWordList();
  }
  DeleteFileA(KeptStorePath().c_str());
  // Null means no store, while a pointer to an empty string asks for an empty file.
  if (store != nullptr) {
    WriteWholeFile(HashStorePath(), *store);
  } else {
    DeleteFileA(HashStorePath().c_str());
  }
}
