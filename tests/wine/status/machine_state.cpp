#include "tests/wine/status/machine_state.h"

#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"
#include "tools/common/system_names.h"
#include "tools/lexsieve/status/registry_read.h"

const char kLsaKey[] = kLsaRegistryKey;
const char kPolicyKey[] = "SOFTWARE\\Policies\\Microsoft\\Windows\\System";
const char kEventSourceKey[] = kSecurityLogRegistryKey kEventSourceName;
const char kHashesSourceKey[] = kSecurityLogRegistryKey kHashesEventSourceName;

namespace {

// Without this flag a 32-bit build would be given the WOW64 view of a redirected key instead of
// the 64-bit one.
const REGSAM k64BitView = KEY_WOW64_64KEY;

// Widens byte by byte, so it is right for ASCII only. The step through unsigned char stops sign
// extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
std::wstring Wide(const char *ascii) {
  std::wstring wide;
  for (; *ascii != 0; ++ascii) wide += static_cast<wchar_t>(static_cast<unsigned char>(*ascii));
  return wide;
}

// GetTempPathA ends its result with a backslash, and callers rely on that when they append a name
// directly. If the call fails, the zeroed buffer gives an empty string.
std::string TempDirectory() {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  return directory;
}

// The module's copy for the stand-in, apart from the system directory's, which rows replace.
std::string StandInModulePath(const char *built = LEXSIEVE_BUILT_MODULE,
                              const char *name = "Lexsieve.dll") {
  const std::string directory = TempDirectory() + "lexsieve-stand-in";
  CreateDirectoryA(directory.c_str(), nullptr);
  const std::string path = directory + "\\" + name;
  // TRUE makes the copy fail when the file is already there, so an existing copy stays in place,
  // and its path is returned all the same.
  CopyFileA(built, path.c_str(), TRUE);
  return path;
}

}  // namespace

bool SetValue(const char *subkey, const char *name, uint32_t type,
              const std::vector<unsigned char> &bytes) {
  UniqueKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, 0, KEY_SET_VALUE | k64BitView,
                      nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // An empty vector's data() may be null, so a zero-length value gets the address of this byte
  // instead; the size passed is still 0.
  static const unsigned char kNothing = 0;
  // The wide call stores string types byte for byte. RegSetValueExA would take the same bytes as
  // ANSI text and convert them, so a malformed or unterminated value could not be put in place
  // exactly.
  return RegSetValueExW(key.get(), Wide(name).c_str(), 0, type,
                        bytes.empty() ? &kNothing : bytes.data(),
                        static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

// A missing key or value is no error here: the value is absent afterwards either way.
void DeleteValue(const char *subkey, const char *name) {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_SET_VALUE | k64BitView, key.put()) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(key.get(), name);
  }
}

void DeleteKey(const char *subkey) { RegDeleteKeyA(HKEY_LOCAL_MACHINE, subkey); }

// Appends a zero high byte to each character, so "ab" becomes 61 00 62 00. This holds for ASCII
// only, and no terminator is added: callers put the closing zeros in text themselves.
std::vector<unsigned char> Utf16(const std::string &text) {
  std::vector<unsigned char> bytes;
  for (char c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
    bytes.push_back(0);
  }
  return bytes;
}

// Lowest byte first, as REG_DWORD is stored: 7 becomes 07 00 00 00.
std::vector<unsigned char> DwordBytes(uint32_t value) {
  return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

std::string BuiltModuleBytes() { return ReadWholeFile(LEXSIEVE_BUILT_MODULE); }

const char *OwnMachineName() {
#if defined(__x86_64__)
  return "x64";
#else
  return "x86";
#endif
}

const char *OtherMachineName() {
#if defined(__x86_64__)
  return "x86";
#else
  return "x64";
#endif
}

bool ReplaceModule(const std::string &bytes) {
  RemoveModule();
  return WriteWholeFile(ModulePath(), bytes);
}

void RemoveModule() { MoveAside(ModulePath()); }

bool ReplaceHashesModule(const std::string &bytes) {
  RemoveHashesModule();
  return WriteWholeFile(HashesModulePath(), bytes);
}

const std::string &HealthyStore() {
  // The initializer runs once per process, so a failed build is remembered too: the store then
  // stays empty, which MakeHealthyWithHashes reports as false.
  static const std::string store = [] {
    const std::string words = WriteScratchFile("status-store-words", "password\n123456\nqwerty\n");
    const std::string out = TempDirectory() + "status-store";
    const ProgramRun run = RunProgram("\"" LEXSIEVE_PROGRAM "\" build-hashes \"" + out +
                                          "\" --words \"" + words + "\"",
                                      "");
    return run.started && run.exit_code == 0 ? ReadWholeFile(out) : std::string();
  }();
  return store;
}

std::string StoreSelfCheckPassword() {
  const std::string &store = HealthyStore();
  // The length byte is at offset 80 and the password starts at 84. With at most 64 bytes accepted,
  // the furthest end is 84 + 64 = 148, so this one check covers every read below.
  if (store.size() < 148) return "";
  const unsigned length = static_cast<unsigned char>(store[80]);
  return length <= 64 ? store.substr(84, length) : "";
}

bool MakeHealthy() {
  // Each step below is called before "&& done", so a failure is remembered but the remaining steps
  // still run.
  bool done = true;
  if (ReadWholeFile(ModulePath()) != BuiltModuleBytes()) {
    done = ReplaceModule(BuiltModuleBytes()) && done;
  }
  // The explicit length keeps the embedded zeros; without it the string would end after "scecli".
  // It counts 6 + 1 for scecli, 8 + 1 for Lexsieve and 1 for the empty string that closes a
  // REG_MULTI_SZ: 17.
  done = SetValue(kLsaKey, "Notification Packages", REG_MULTI_SZ,
                  Utf16(std::string("scecli\0Lexsieve\0\0", 17))) &&
         done;
  DeleteValue(kLsaKey, "RunAsPPL");
  DeleteValue(kPolicyKey, "RunAsPPL");
  // Deleting the key first drops any further values a test left in it; SetValue then creates it
  // anew.
  DeleteKey(kEventSourceKey);
  done = SetValue(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ,
                  Utf16(std::string("%SystemRoot%\\System32\\Lexsieve.dll\0", 35))) &&
         done;
  done = SetValue(kEventSourceKey, "TypesSupported", REG_DWORD, DwordBytes(1)) && done;
  done = WriteWholeFile(WordListPath(), "winter\nsummer2024\nLetMeIn\n") && done;
  if (GetFileAttributesA(HashesModulePath().c_str()) != INVALID_FILE_ATTRIBUTES) {
    RemoveHashesModule();
  }
  DeleteKey(kHashesSourceKey);
  DeleteFileA(HashStorePath().c_str());
  return done;
}

bool MakeHealthyWithHashes() {
  // MakeHealthy has to come first, because it removes the hashes module, its event source and the
  // store that the steps below put in place.
  bool done = MakeHealthy() && !HealthyStore().empty();
  done = ReplaceHashesModule(ReadWholeFile(LEXSIEVE_BUILT_HASHES_MODULE)) && done;
  done = SetValue(kLsaKey, "Notification Packages", REG_MULTI_SZ,
                  Utf16(std::string("scecli\0Lexsieve\0LexsieveHashes\0\0", 32))) &&
         done;
  done = SetValue(kHashesSourceKey, "EventMessageFile", REG_EXPAND_SZ,
                  Utf16(std::string("%SystemRoot%\\System32\\LexsieveHashes.dll\0", 41))) &&
         done;
  done = SetValue(kHashesSourceKey, "TypesSupported", REG_DWORD, DwordBytes(7)) && done;
  done = WriteWholeFile(HashStorePath(), HealthyStore()) && done;
  return done;
}

bool FileState::operator==(const FileState &other) const {
  return attributes == other.attributes && size == other.size && written == other.written &&
         bytes == other.bytes;
}

FileState StateOf(const std::string &path) {
  FileState state;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // A missing path keeps the defaults, so two snapshots of a missing file compare equal.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return state;
  state.attributes = data.dwFileAttributes;
  // The cast comes before the shift, which would otherwise be done in 32 bits. A high part of 1
  // and a low part of 0 give 4294967296, 4 GiB.
  state.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  state.written =
      (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Files of 1 MiB (1048576 bytes) or more keep empty bytes, so operator== tells them apart by
  // attributes, size and write time alone.
  if ((state.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && state.size < (1u << 20)) {
    state.bytes = ReadWholeFile(path);
  }
  return state;
}

namespace {

// FNV-1a: enough to tell two contents apart in a failure message.
template <typename Bytes>
uint32_t Checksum(const Bytes &bytes) {
  uint32_t sum = 2166136261u;
  for (const auto byte : bytes) sum = (sum ^ static_cast<unsigned char>(byte)) * 16777619u;
  return sum;
}

void PrintFile(const char *name, const FileState &file, std::ostream *out) {
  *out << "\n  " << name << ": attributes 0x" << std::hex << file.attributes << std::dec << ", "
       << file.size << " bytes, written " << file.written << ", " << file.bytes.size()
       << " bytes read, checksum 0x" << std::hex << Checksum(file.bytes) << std::dec;
}

}  // namespace

// The printed index is the position in kValues of ReadStatusInputs: value 1 is RunAsPPL under the
// LSA key, value 2 the one under the policy key.
void PrintTo(const StatusInputs &inputs, std::ostream *out) {
  for (size_t i = 0; i < inputs.values.size(); ++i) {
    const RawValue &value = inputs.values[i];
    *out << "\n  value " << i << ": status " << value.status << ", type " << value.type << ", "
         << value.bytes.size() << " bytes, checksum 0x" << std::hex << Checksum(value.bytes)
         << std::dec;
  }
  PrintFile("module", inputs.module, out);
  PrintFile("list", inputs.list, out);
  PrintFile("hashes module", inputs.hashes_module, out);
  PrintFile("store", inputs.store, out);
  *out << "\n  system directory:";
  for (const std::string &name : inputs.system_files) *out << " " << name;
}

bool StatusInputs::operator==(const StatusInputs &other) const {
  // The sizes are compared first so that the loop below can index both vectors.
  if (values.size() != other.values.size() || !(module == other.module) ||
      !(list == other.list) || system_files != other.system_files ||
      !(hashes_module == other.hashes_module) || !(store == other.store)) {
    return false;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].status != other.values[i].status || values[i].type != other.values[i].type ||
        values[i].bytes != other.values[i].bytes) {
      return false;
    }
  }
  return true;
}

StatusInputs ReadStatusInputs() {
  StatusInputs state;
  const char *const kValues[][2] = {{kLsaKey, "Notification Packages"},
                                    {kLsaKey, "RunAsPPL"},
                                    {kPolicyKey, "RunAsPPL"},
                                    {kEventSourceKey, "EventMessageFile"},
                                    {kEventSourceKey, "TypesSupported"},
                                    {kHashesSourceKey, "EventMessageFile"},
                                    {kHashesSourceKey, "TypesSupported"}};
  for (const auto &value : kValues) {
    state.values.push_back(ReadValue(HKEY_LOCAL_MACHINE, value[0], value[1]));
  }
  state.module = StateOf(ModulePath());
  state.list = StateOf(WordListPath());
  state.hashes_module = StateOf(HashesModulePath());
  state.store = StateOf(HashStorePath());
  WIN32_FIND_DATAA found = {};
  const UniqueSearch search(FindFirstFileA((SystemDirectory() + "\\*").c_str(), &found));
  if (search) {
    do {
      // Names are kept in the order the search returns them, and the comparison is sensitive to
      // that order. A file left behind in the directory makes two snapshots differ.
      state.system_files.push_back(found.cFileName);
    } while (FindNextFileA(search.get(), &found));
  }
  return state;
}

namespace {

// Runs a program of the host with two paths of this prefix as its arguments, and waits until
// the link at link is as wanted, woken by the changes in its folder: wine gives no way to wait
// for a host program to end.
bool RunHostProgram(const char *program, const char *options, const std::string &first,
                    const std::string &second, const std::string &link, bool wanted) {
  typedef char *(CDECL * UnixFileName)(LPCWSTR);
  const auto unix_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  // Only wine's kernel32 exports this function, so on Windows itself the result is false.
  if (unix_name == nullptr) return false;
  std::string command = std::string(program) + " " + options;
  for (const std::string *path : {&first, &second}) {
    // RemoveLink passes an empty first path, so that rm gets the link as its only argument.
    if (path->empty()) continue;
    const char *name = unix_name(Wide(path->c_str()).c_str());
    if (name == nullptr) return false;
    command += std::string(" \"") + name + "\"";
    // Wine allocates the returned name on the process heap, and the caller has to free it.
    HeapFree(GetProcessHeap(), 0, const_cast<char *>(name));
  }
  // Wine maps Z: to the host's root by default, so "ln" is found as /bin/ln.
  const std::string path = std::string("Z:\\bin\\") + program;
  return AwaitChangeIn(
      link.substr(0, link.rfind('\\')),
      [&] {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(path.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process)) {
          return false;
        }
        if (process.hThread != nullptr) CloseHandle(process.hThread);
        if (process.hProcess != nullptr) CloseHandle(process.hProcess);
        return true;
      },
      [&] { return (GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES) == wanted; });
}

}  // namespace

bool LinkToFolder(const std::string &link, const std::string &target) {
  CreateDirectoryA(target.c_str(), nullptr);
  // The link's own name does not exist yet: its folder's host path and the name after it.
  return RunHostProgram("ln", "-s", target, link, link, true);
}

bool RemoveLink(const std::string &link) { return RunHostProgram("rm", "", link, "", link, false); }

StandInLsa::StandInLsa(bool with_module, bool with_hashes) {
  static unsigned count = 0;
  const std::string event_name = "LexsieveStandInReady." +
                                 std::to_string(GetCurrentProcessId()) + "." +
                                 std::to_string(++count);
  const UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, event_name.c_str()));
  std::string command = "\"" LEXSIEVE_STAND_IN "\" " + event_name;
  if (with_module) command += " \"" + StandInModulePath() + "\"";
  if (with_hashes) {
    command += " \"" + StandInModulePath(LEXSIEVE_BUILT_HASHES_MODULE, "LexsieveHashes.dll") + "\"";
  }
  if (!ready) return;
  ProcessEnd end = RunProcess(command, nullptr, [&](const PROCESS_INFORMATION &started) {
    ResetEvent(ready.get());
    const HANDLE waits[2] = {ready.get(), started.hProcess};
    started_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
  });
  if (!end.started) return;
  // Kept even when started_ is false, so that the destructor still ends a process that never
  // became ready.
  process_ = std::move(end.process);
  id_ = end.process_id;
}

StandInLsa::~StandInLsa() {
  if (!process_) return;
  TerminateProcess(process_.get(), 0);
  WaitForSingleObject(process_.get(), 30000);
}
