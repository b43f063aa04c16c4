#include "tools/lexsieve/try_verb.h"

#include <windows.h>
#include <ntsecapi.h>

#include <stdio.h>

#include <memory>
#include <vector>

#include "filter/password_buffer.h"
#include "tools/common/command_words.h"
#include "tools/common/dry_run_filter.h"
#include "tools/common/mapped_list.h"
#include "tools/common/module_gate.h"
#include "tools/common/system_paths.h"
#include "tools/common/usage_status.h"
#include "tools/common/win32_text.h"
#include "tools/common/wipe.h"
#include "tools/lexsieve/password_lines.h"
#include "tools/lexsieve/status/lsa_process.h"
#include "tools/word_list/module_lines.h"
// The breached-password package's event identifiers, from the header windmc writes beside its
// message table.
#include "hashes_messages.h"
#include "tools/lexsieve/verbs.h"

namespace {

void PrintUsage(FILE *to, const char *program) {
  PrintUtf8(to,
          "usage: %s [MODULE] < PASSWORDS\n"
          "Screens each line of standard input (UTF-8, or typed unseen at the console) through "
          "the\nPasswordFilter of MODULE, or of each Lexsieve module in the system directory: "
          "Lexsieve.dll,\nwhich reads the word list allwords there, and LexsieveHashes.dll where "
          "it is there, which\nreads the breached-password store allhashes. Prints accepted, or "
          "refused and which list\nrefused it (the word list's line), for each.\n"
          "Exit status: 0 all accepted, 1 some refused, 2 the word list or the store was "
          "unusable, a\nmodule was refused or could not be loaded, or a line could not be "
          "screened,\n" LEXSIEVE_USAGE_STATUS_LINE ".\n",
          program);
}

// LoadLibrary searches elsewhere for a bare name: the checked file is the loaded file only when
// both go by its full path.
std::wstring FullPath(const std::wstring &path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  return full;
}

enum class Request { kRun, kHelp, kBadUsage };

Request ParseArguments(const std::vector<std::wstring> &arguments, std::wstring *path) {
  for (const std::wstring &argument : arguments) {
    if (AsksForHelp(argument)) return Request::kHelp;
    // Never a password here: a process list shows the command line to every user.
    if (!path->empty() || LooksLikeOption(argument)) return Request::kBadUsage;
    *path = argument;
  }
  return Request::kRun;
}

// A word on the command line that names no file and does not look like a module's path is most
// likely a password typed where the module goes: it is never echoed.
bool LooksLikeAPassword(const std::wstring &argument) {
  if (GetFileAttributesW(argument.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  if (argument.find_first_of(L"\\/:") != std::wstring::npos) return false;
  return argument.size() < 4 || !SameWord(argument.substr(argument.size() - 4), ".dll");
}

void ReportRefusedModule(const char *program, const std::string &path, const ModuleCheck &check) {
  PrintUtf8(stderr, "%s: %s: %s", program, path.c_str(), check.reason.c_str());
  if (check.verdict == ModuleVerdict::kWrongMachine) {
    const char *machine = MachineName(check.machine);
    PrintUtf8(stderr, "; run the lexsieve.exe built for %s, from the %s package (Lexsieve-%s.msi)",
              machine, machine, machine);
  }
  PrintUtf8(stderr, "\n");
}

// A 32-bit program on 64-bit Windows sees SysWOW64 where it asks for System32, and the LSA there
// is 64-bit: it neither loads this module nor reads this word list.
void WarnOnWow64(const char *program) {
  if (RunsUnderWow64()) PrintAnsi(stderr, "%s: warning: %s\n", program, kWow64Refusal);
}

// The verdicts of the system directory's modules are the machine's only once the running LSA
// has loaded them: said once for each that it has not, before the first verdict. Where the LSA
// cannot be looked at (no process, its module list refused) nothing is claimed.
void WarnOfModulesNotLoaded(const char *program, const std::vector<ModuleKind> &modules) {
  for (ModuleKind module : modules) {
    const PackageNames &names = module == ModuleKind::kHashes ? kHashesNames : kWordListNames;
    if (InspectLsaProcess(names).state != LsaModule::kNotLoaded) continue;
    PrintUtf8(stderr, "%s: warning: %s; the verdicts below are what it will do\n", program,
              NotLoadedYet(names).c_str());
  }
}

// Loads the checked module, saying why when it cannot be screened through.
bool LoadFilter(const char *program, const std::wstring &path, ModuleCheck *check,
                DryRunFilter *filter) {
  const std::string shown = Utf8Of(path);
  switch (filter->Load(path, check)) {
    case FilterLoad::kLoaded: return true;
    case FilterLoad::kNotLoaded:
      PrintUtf8(stderr, "%s: %s: cannot be loaded (%s)\n", program, shown.c_str(),
                Utf8OfAnsi(ErrorText(filter->error())).c_str());
      break;
    case FilterLoad::kNoPasswordFilter:
      PrintUtf8(stderr, "%s: %s: not a Lexsieve module: no PasswordFilter export\n", program,
              shown.c_str());
      break;
    case FilterLoad::kNoEventLog:
      PrintUtf8(stderr, "%s: %s: not a Lexsieve module: it does not report through the event log\n",
              program, shown.c_str());
      break;
  }
  return false;
}

const char *EventKind(WORD type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE: return "error";
    case EVENTLOG_WARNING_TYPE: return "warning";
    case EVENTLOG_INFORMATION_TYPE: return "information";
    default: return "other";
  }
}

// An error event as the event viewer shows it: its text from the module's own message table, as
// the module check read it. The breached-password package's events of a password (the refusal,
// or in an audit-only store the "would have refused" form) by their kind and identifier alone:
// the verdict says what they say, and their account is none in a dry run.
void PrintEvent(const ModuleCheck &check, const CapturedEvent &event) {
  const char *kind = EventKind(event.type);
  const unsigned long identifier = event.identifier;
  if (event.type != EVENTLOG_ERROR_TYPE) {
    PrintUtf8(stdout, "; %s event %lu from %s", kind, identifier, event.source);
    return;
  }
  std::string text;
  if (identifier >= 1 && identifier <= kModuleEventCount) text = check.event_texts[identifier - 1];
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // A text of several lines, as the breached-password module's are, on the verdict's one line.
  for (size_t at = text.find_first_of("\r\n"); at != std::string::npos;
       at = text.find_first_of("\r\n", at)) {
    const size_t end = text.find_first_not_of("\r\n", at);
    text.replace(at, end - at, " ");
  }
  if (text.empty()) {
    PrintUtf8(stdout, "; %s event %lu from %s (no text in the module's message table)", kind,
              identifier, event.source);
  } else {
    PrintUtf8(stdout, "; %s event %lu from %s: %s", kind, identifier, event.source, text.c_str());
  }
}

// The list's and the store's paths as try's lines show them, in the ANSI code page's spelling;
// the files themselves are opened by their wide names.
std::string WordListPath() { return AnsiOf(system_paths::WordList()); }

// The line of the word list that refused the password, found as the module finds it: the
// password in the ANSI code page as the module converts it (at most 256 bytes, up to the first
// zero), against each line of the list as the module maps it. Its number as an editor and lint
// count lines; 0 when no line holds it now (the list changed since). The password's bytes are
// wiped.
uint64_t RefusingLine(const UNICODE_STRING &password, const std::wstring &list_file) {
  PasswordBuffer ansi;
  WipeBytes(ansi, sizeof ansi);
  WideCharToMultiByte(CP_ACP, 0, password.Buffer, password.Length / 2,
                      reinterpret_cast<char *>(ansi), kPasswordBufferSize, nullptr, nullptr);
  const MappedList list(Utf8Path(list_file));
  const uint64_t line =
      list.opening() == ListOpening::kMapped
          ? EditorLineOfWord(list.bytes(), list.size(), ansi, PasswordLength(ansi))
          : 0;
  WipeBytes(ansi, sizeof ansi);
  return line;
}

// One module asked: the word-list module, or the breached-password module.
struct Screener {
  std::wstring path;
  ModuleCheck check;
  DryRunFilter filter;
  Screening screening;  // of the password being screened
};

struct Tally {
  bool refused = false;
  bool list_unusable = false;   // the word-list module reported its list unusable
  bool store_unusable = false;  // the breached-password module reported its store unusable
  bool unscreened = false;      // a line could not be screened, or the input not read
  bool any_line = false;        // standard input held a line at all
};

std::string StorePath() { return AnsiOf(system_paths::HashStore()); }

// Whether the breached-password module logged the password as one it would have refused: its
// store is audit-only and holds the password's hash, and the module accepted it.
bool ReportedAsWouldHaveRefused(const Screening &screening) {
  for (size_t i = 0; i < screening.event_count && i < kScreeningEventsKept; ++i) {
    if (screening.events[i].identifier == EVENT_PASSWORD_WOULD_HAVE_BEEN_REFUSED) return true;
  }
  return false;
}

// After the verdict, for a password that an audit-only store holds.
void PrintAuditOnlyBreached() {
  PrintUtf8(stdout, "; breached (audit only: accepted): its NT hash is in %s",
            Utf8OfAnsi(StorePath()).c_str());
}

// Why the password was refused: by a line of the word list, by the breached-password store, or
// by both. The word-list module alone keeps the form it has always had.
void PrintRefusal(const Screener *words, const Screener *hashes, uint64_t line, bool audited) {
  PrintUtf8(stdout, "refused");
  if (words != nullptr && words->screening.refused) {
    const std::string list = WordListPath();
    if (line != 0) {
      // The line's number only: its text is the password.
      PrintUtf8(stdout, ": line %llu of %s", static_cast<unsigned long long>(line),
                Utf8OfAnsi(list).c_str());
    } else {
      PrintUtf8(stdout, " (no line of %s holds it now: the list changed since)",
                Utf8OfAnsi(list).c_str());
    }
  }
  if (hashes != nullptr && hashes->screening.refused) {
    PrintUtf8(stdout, "%s breached: its NT hash is in %s",
              words != nullptr && words->screening.refused ? ";" : ":",
              Utf8OfAnsi(StorePath()).c_str());
  } else if (audited) {
    PrintAuditOnlyBreached();
  }
}

void ScreenOne(std::vector<Screener> *screeners, PasswordLines *lines, UNICODE_STRING *password,
               Tally *tally) {
  const Screener *words = nullptr;
  const Screener *hashes = nullptr;
  bool refused = false;
  for (Screener &screener : *screeners) {
    screener.screening = screener.filter.Screen(password);
    refused = refused || screener.screening.refused;
    (screener.check.module == ModuleKind::kHashes ? hashes : words) = &screener;
  }
  const uint64_t line =
      words != nullptr && words->screening.refused ? RefusingLine(*password, system_paths::WordList()) : 0;
  // A password the breached-password module accepted may be one its audit-only store holds: the
  // module says so with its event.
  const bool audited = hashes != nullptr && !hashes->screening.refused &&
                       ReportedAsWouldHaveRefused(hashes->screening);
  lines->Wipe();
  tally->refused = tally->refused || refused;
  if (refused) {
    PrintRefusal(words, hashes, line, audited);
  } else {
    PrintUtf8(stdout, "accepted");
    if (audited) PrintAuditOnlyBreached();
  }
  for (const Screener &screener : *screeners) {
    const Screening &screening = screener.screening;
    bool unusable = false;
    for (size_t i = 0; i < screening.event_count && i < kScreeningEventsKept; ++i) {
      PrintEvent(screener.check, screening.events[i]);
      // The breached-password package's own events of a password are its work, not a fault.
      unusable = unusable || screening.events[i].type == EVENTLOG_ERROR_TYPE;
    }
    if (!unusable) continue;
    (screener.check.module == ModuleKind::kHashes ? tally->store_unusable
                                                      : tally->list_unusable) = true;
  }
  PrintUtf8(stdout, "\n");
  fflush(stdout);
}

Tally ScreenInput(const char *program, std::vector<Screener> *screeners) {
  Tally tally;
  // Large buffers: on the heap, not the stack.
  std::unique_ptr<PasswordLines> lines(new PasswordLines(GetStdHandle(STD_INPUT_HANDLE)));
  if (lines->from_console()) {
    PrintUtf8(stderr, "Type one password a line; it is not shown. Ctrl+Z and Enter ends.\n");
  }
  for (unsigned long number = 1;; ++number) {
    UNICODE_STRING password;
    const LineResult result = lines->Next(&password);
    if (result == LineResult::kEnd) break;
    tally.any_line = true;
    if (result == LineResult::kReadFailed) {
      PrintUtf8(stderr, "%s: cannot read standard input (%s)\n", program,
                Utf8OfAnsi(ErrorText(GetLastError())).c_str());
      tally.unscreened = true;
      break;
    }
    if (result == LineResult::kPassword) {
      ScreenOne(screeners, lines.get(), &password, &tally);
      continue;
    }
    lines->Wipe();
    PrintUtf8(stderr, "%s: line %lu: %s; not screened\n", program, number,
            result == LineResult::kTooLong
                ? "longer than 32767 UTF-16 units, the most the LSA passes"
                : "not UTF-8");
    PrintUtf8(stdout, "not screened\n");
    tally.unscreened = true;
  }
  // A run that screened nothing still says so: an empty file given for the passwords is not a
  // run in which every password was accepted.
  if (!tally.any_line) {
    PrintUtf8(stderr, "%s: no password on standard input: nothing screened\n", program);
  }
  return tally;
}

int ExitStatus(const char *program, const Tally &tally) {
  if (tally.list_unusable) {
    PrintUtf8(stderr,
            "%s: the word list was unusable: the module accepts every password and "
            "writes an event for each\n",
            program);
  }
  if (tally.store_unusable) {
    PrintUtf8(stderr,
            "%s: the breached-password store was unusable: LexsieveHashes.dll accepts every "
            "password and writes an event for each\n",
            program);
  }
  if (tally.list_unusable || tally.store_unusable || tally.unscreened) return kTryTrouble;
  return tally.refused ? kTrySomeRefused : kTryAllAccepted;
}

// The modules to ask: the one given, of either kind; or the system directory's Lexsieve.dll and,
// where it is there, its LexsieveHashes.dll. False, with each refusal reported, when one that is
// there cannot be used.
bool CheckModules(const char *program, const std::wstring &given,
                  std::vector<Screener> *screeners) {
  bool usable = true;
  auto ask = [&](const std::wstring &path, ModuleCheck check) {
    if (check.verdict != ModuleVerdict::kUsable) {
      ReportRefusedModule(program, Utf8Of(path), check);
      usable = false;
      return;
    }
    screeners->emplace_back();
    screeners->back().path = path;
    screeners->back().check = std::move(check);
  };
  if (!given.empty()) {
    const std::wstring path = FullPath(given);
    ask(path, CheckEitherModuleFile(path));
    return usable;
  }
  const std::wstring words = FullPath(system_paths::Module(ModuleKind::kWordList));
  ask(words, CheckModuleFile(words, OwnMachine(), ModuleKind::kWordList));
  // The breached-password package is optional: without its file there is nothing to ask.
  const std::wstring hashes = FullPath(system_paths::Module(ModuleKind::kHashes));
  ModuleCheck check = CheckModuleFile(hashes, OwnMachine(), ModuleKind::kHashes);
  if (check.verdict != ModuleVerdict::kNotFound) ask(hashes, std::move(check));
  return usable;
}

}  // namespace

int RunTry(const char *program, const std::vector<std::wstring> &arguments) {
  std::wstring path;
  switch (ParseArguments(arguments, &path)) {
    case Request::kHelp: PrintUsage(stdout, program); return kTryAllAccepted;
    case Request::kBadUsage:
      PrintUtf8(stderr, "%s: takes one module path at most, and passwords only on standard input\n",
              program);
      PrintUsage(stderr, program);
      return kUsageError;
    case Request::kRun: break;
  }
  if (!path.empty() && LooksLikeAPassword(path)) {
    PrintUtf8(stderr, "lexsieve try reads the passwords from standard input, one a line; MODULE "
                      "names a module file\n");
    return kUsageError;
  }
  WarnOnWow64(program);

  // Checked and held, all of them, before any is loaded.
  std::vector<Screener> screeners;
  screeners.reserve(2);
  if (!CheckModules(program, path, &screeners)) return kTryTrouble;
  for (Screener &screener : screeners) {
    if (!LoadFilter(program, screener.path, &screener.check, &screener.filter)) {
      return kTryTrouble;
    }
  }
  if (path.empty()) {
    std::vector<ModuleKind> modules;
    for (const Screener &screener : screeners) modules.push_back(screener.check.module);
    WarnOfModulesNotLoaded(program, modules);
  }
  return ExitStatus(program, ScreenInput(program, &screeners));
}

int RunTryVerb(const Arguments &arguments) { return RunTry("lexsieve try", arguments); }
