// lexsieve-try: a dry run of the password filter. Loads a Lexsieve.dll, by default the one in the
// system directory, and runs its own PasswordFilter, as the LSA calls it, on each password read
// from standard input. Prints "refused" or "accepted" for each, and the event the module would
// have written when its word list was unusable. No password is taken from the command line,
// where a process list would show it, and none is printed.
#include <windows.h>
#include <ntsecapi.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "tools/try/event_capture.h"
#include "tools/try/module_check.h"
#include "tools/try/password_lines.h"

namespace {

typedef BOOLEAN(NTAPI *PasswordFilterRoutine)(PUNICODE_STRING, PUNICODE_STRING, PUNICODE_STRING,
                                              BOOLEAN);

const int kAllAccepted = 0;
const int kSomeRefused = 1;
const int kTrouble = 2;

const char kUsage[] =
    "usage: lexsieve-try [MODULE] < PASSWORDS\n"
    "Screens each line of standard input (UTF-8, or typed unseen at the console) through the\n"
    "PasswordFilter of MODULE (default: Lexsieve.dll in the system directory), which reads the\n"
    "word list allwords in the system directory. Prints refused or accepted for each.\n"
    "Exit status: 0 all accepted, 1 some refused, 2 the word list was unusable, the module\n"
    "could not be loaded, or a line could not be screened.\n";

std::string DefaultModulePath() {
  char directory[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "Lexsieve.dll";
  return std::string(directory) + "\\Lexsieve.dll";
}

// LoadLibrary searches elsewhere for a bare name: the checked file is the loaded file only when
// both go by its full path.
std::string FullPath(const std::string &path) {
  char full[MAX_PATH * 2] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length == 0 || length >= sizeof full ? path : std::string(full);
}

bool ReportUnusableModule(const std::string &path, const ModuleCheck &check) {
  const char *own = MachineName(OwnMachine());
  switch (check.verdict) {
    case ModuleVerdict::kUsable: return false;
    case ModuleVerdict::kNotFound:
      fprintf(stderr, "lexsieve-try: %s: not found\n", path.c_str());
      break;
    case ModuleVerdict::kUnreadable:
      fprintf(stderr, "lexsieve-try: %s: cannot be read (error %lu)\n", path.c_str(),
              static_cast<unsigned long>(check.error));
      break;
    case ModuleVerdict::kNotAnImage:
      fprintf(stderr, "lexsieve-try: %s: not a Lexsieve module: not a Windows module at all\n",
              path.c_str());
      break;
    case ModuleVerdict::kNotADll:
      fprintf(stderr, "lexsieve-try: %s: not a Lexsieve module: a program, not a DLL\n",
              path.c_str());
      break;
    case ModuleVerdict::kWrongMachine:
      fprintf(stderr,
              "lexsieve-try: %s: wrong architecture: the module is built for %s, this "
              "lexsieve-try for %s; run the lexsieve-try built for %s\n",
              path.c_str(), MachineName(check.machine), own, MachineName(check.machine));
      break;
    case ModuleVerdict::kNotLexsieve:
      fprintf(stderr, "lexsieve-try: %s: not a Lexsieve module: %s\n", path.c_str(),
              check.reason.c_str());
      break;
  }
  return true;
}

// A 32-bit program on 64-bit Windows sees SysWOW64 where it asks for System32, and the LSA there
// is 64-bit: it neither loads this module nor reads this word list.
void WarnOnWow64() {
  BOOL wow64 = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
    fprintf(stderr,
            "lexsieve-try: warning: a 32-bit program on 64-bit Windows: the system directory it "
            "sees is SysWOW64, not the LSA's System32; run the x64 build of lexsieve-try\n");
  }
}

// The event as the event viewer shows it: its text from the module's own message table.
void PrintEvent(HMODULE module, const CapturedEvent &event) {
  char text[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                module, event.identifier, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[--length] = 0;
  const char *kind = event.type == EVENTLOG_ERROR_TYPE ? "error" : "other";
  if (length == 0) {
    printf("; %s event %lu from %s (no text in the module's message table)", kind,
           static_cast<unsigned long>(event.identifier), event.source);
  } else {
    printf("; %s event %lu from %s: %s", kind, static_cast<unsigned long>(event.identifier),
           event.source, text);
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::string path;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "/?") == 0) {
      fputs(kUsage, stdout);
      return kAllAccepted;
    }
    if (!path.empty() || (argv[i][0] == '-' && argv[i][1] != '\0')) {
      // Never a password here: a process list shows the command line to every user.
      fprintf(stderr, "lexsieve-try: takes one module path at most, and passwords only on "
                      "standard input\n%s", kUsage);
      return kTrouble;
    }
    path = argv[i];
  }
  path = FullPath(path.empty() ? DefaultModulePath() : path);
  WarnOnWow64();

  if (ReportUnusableModule(path, CheckModuleFile(path))) return kTrouble;
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    fprintf(stderr, "lexsieve-try: %s: cannot be loaded (error %lu)\n", path.c_str(),
            static_cast<unsigned long>(GetLastError()));
    return kTrouble;
  }
  PasswordFilterRoutine filter = reinterpret_cast<PasswordFilterRoutine>(
      reinterpret_cast<void *>(GetProcAddress(module, "PasswordFilter")));
  if (filter == nullptr) {
    fprintf(stderr, "lexsieve-try: %s: not a Lexsieve module: no PasswordFilter export\n",
            path.c_str());
    FreeLibrary(module);
    return kTrouble;
  }
  if (!InstallEventCapture(module)) {
    fprintf(stderr, "lexsieve-try: %s: not a Lexsieve module: it does not report through the "
                    "event log\n", path.c_str());
    FreeLibrary(module);
    return kTrouble;
  }

  PasswordLines *lines = new PasswordLines(GetStdHandle(STD_INPUT_HANDLE));
  if (lines->from_console()) {
    fprintf(stderr, "Type one password a line; it is not shown. Ctrl+Z and Enter ends.\n");
  }
  bool refused = false, unusable = false, unscreened = false;
  unsigned long number = 0;
  for (;;) {
    UNICODE_STRING password;
    const LineResult result = lines->Next(&password);
    if (result == LineResult::kEnd) break;
    ++number;
    if (result == LineResult::kReadFailed) {
      fprintf(stderr, "lexsieve-try: cannot read standard input (error %lu)\n",
              static_cast<unsigned long>(GetLastError()));
      unscreened = true;
      break;
    }
    if (result != LineResult::kPassword) {
      lines->Wipe();
      fprintf(stderr, "lexsieve-try: line %lu: %s; not screened\n", number,
              result == LineResult::kTooLong
                  ? "longer than 32767 UTF-16 units, the most the LSA passes"
                  : "not UTF-8");
      printf("not screened\n");
      unscreened = true;
      continue;
    }
    UNICODE_STRING account = {0, 0, nullptr};
    UNICODE_STRING full_name = {0, 0, nullptr};
    const BOOLEAN verdict = filter(&account, &full_name, &password, FALSE);
    lines->Wipe();
    refused = refused || verdict == FALSE;
    printf("%s", verdict ? "accepted" : "refused");
    CapturedEvent events[4];
    const size_t count = TakeCapturedEvents(events, 4);
    for (size_t i = 0; i < count && i < 4; ++i) PrintEvent(module, events[i]);
    if (count > 0) unusable = true;
    printf("\n");
    fflush(stdout);
  }
  delete lines;
  FreeLibrary(module);
  if (unusable) {
    fprintf(stderr, "lexsieve-try: the word list was unusable: the module accepts every "
                    "password and writes an event for each\n");
  }
  if (unusable || unscreened) return kTrouble;
  return refused ? kSomeRefused : kAllAccepted;
}
