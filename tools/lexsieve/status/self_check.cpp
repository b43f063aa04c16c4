#include "tools/lexsieve/status/self_check.h"

#include <windows.h>
#include <ntsecapi.h>

#include <vector>

#include "filter/line_scan.h"
#include "tools/common/event_capture.h"
#include "tools/common/mapped_list.h"
#include "tools/common/module_gate.h"
#include "tools/common/owners.h"
#include "tools/lexsieve/status/ansi_text.h"
#include "tools/lexsieve/status/package_module.h"
#include "tools/lexsieve/system_files.h"
#include "tools/lint/module_lines.h"

namespace {

typedef BOOLEAN(NTAPI *PasswordFilterRoutine)(PUNICODE_STRING, PUNICODE_STRING, PUNICODE_STRING,
                                              BOOLEAN);

const size_t kRandomLength = 24;

template <typename T>
void Wipe(std::vector<T> *buffer) {
  volatile T *at = buffer->data();
  for (size_t i = 0; i < buffer->size(); ++i) at[i] = 0;
}

// Letters and digits from the system's random source; false when it gives none.
bool RandomPassword(std::vector<char> *password) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> random(kRandomLength);
  if (!RtlGenRandom(random.data(), static_cast<ULONG>(random.size()))) return false;
  password->resize(kRandomLength);
  for (size_t i = 0; i < kRandomLength; ++i) (*password)[i] = kAlphabet[random[i] % 62];
  Wipe(&random);
  return true;
}

struct Screening {
  BOOLEAN verdict;
  size_t events;
  DWORD first_event;
};

// PasswordFilter on the ANSI bytes of a password, as the LSA hands it over in UTF-16; every
// buffer that held it is wiped.
Screening Screen(PasswordFilterRoutine filter, std::vector<char> *ansi) {
  std::vector<wchar_t> wide(ansi->size() + 1);
  const int units = ansi->empty() ? 0
                                  : MultiByteToWideChar(CP_ACP, 0, ansi->data(),
                                                        static_cast<int>(ansi->size()),
                                                        wide.data(), static_cast<int>(wide.size()));
  Wipe(ansi);
  UNICODE_STRING account = {0, 0, nullptr};
  UNICODE_STRING full_name = {0, 0, nullptr};
  UNICODE_STRING password = {static_cast<USHORT>(units * sizeof(wchar_t)),
                             static_cast<USHORT>(wide.size() * sizeof(wchar_t)), wide.data()};
  Screening screening = {filter(&account, &full_name, &password, FALSE), 0, 0};
  Wipe(&wide);
  CapturedEvent events[4];
  screening.events = TakeCapturedEvents(events, 4);
  if (screening.events > 0) screening.first_event = events[0].identifier;
  return screening;
}

// The package's module, checked, loaded and its event-log calls caught; null with *why when it
// cannot be had so.
PasswordFilterRoutine LoadFilter(const std::wstring &module_path, const PackageNames &names,
                                 UniqueModule *module, std::string *why) {
  // What is loaded is what was checked: the file is held from the check to the load.
  ModuleCheck found = CheckPackageModule(module_path, OwnMachine(), names);
  DWORD error = 0;
  *module = LoadCheckedModule(module_path, &found, &error);
  PasswordFilterRoutine filter =
      *module ? reinterpret_cast<PasswordFilterRoutine>(
                    reinterpret_cast<void *>(GetProcAddress(module->get(), "PasswordFilter")))
              : nullptr;
  if (filter != nullptr && InstallEventCapture(module->get())) return filter;
  *why = AnsiOf(module_path) +
         (found.verdict != ModuleVerdict::kUsable ? ": " + found.reason
          : !*module ? " cannot be loaded (" + ErrorText(error) + ")"
                     : " has no PasswordFilter that reports through the event log") +
         ": copy a " + names.module_file + " built for this Windows there";
  return nullptr;
}

}  // namespace

Check SelfCheckNotRun(const std::string &why) {
  Check check = MakeCheck("self_check", "self-check", Outcome::kWarning, "not run: " + why);
  return check;
}

Check SelfCheck(const std::wstring &module_path, const std::string &list_path) {
  Check check = MakeCheck("self_check", "self-check", Outcome::kError, "");
  std::vector<char> listed, unlisted;
  uint64_t number = 0;
  {
    const MappedList list(list_path);
    if (list.opening() != ListOpening::kMapped) {
      return SelfCheckNotRun("the word list cannot be used (see above)");
    }
    const ModuleLine first = FirstMatchableLine(list.bytes(), list.size());
    number = first.number;
    if (number == 0) {
      check.message = "no line of the word list can be matched by a password of less than 256 "
                      "bytes (each holds a zero byte, where a password ends, or is 256 bytes or "
                      "longer), so the module refuses none of them: see what lexsieve lint " +
                      list_path + " says of its lines, mend them, and put the list in place "
                      "with lexsieve update-list FILE";
      return check;
    }
    listed.assign(list.bytes() + first.offset, list.bytes() + first.offset + first.length);
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (!RandomPassword(&unlisted)) {
        Wipe(&listed);
        return SelfCheckNotRun("the system gives no random bytes (error " +
                               std::to_string(GetLastError()) + ")");
      }
      if (!ListHoldsLine(list.bytes(), list.size(),
                         reinterpret_cast<const unsigned char *>(unlisted.data()),
                         static_cast<uint32_t>(unlisted.size()))) {
        break;
      }
    }
  }

  UniqueModule module;
  const PasswordFilterRoutine filter = LoadFilter(module_path, kWordListNames, &module,
                                                  &check.message);
  if (filter == nullptr) {
    Wipe(&listed);
    Wipe(&unlisted);
    return check;
  }

  const Screening first = Screen(filter, &listed);
  const Screening random = Screen(filter, &unlisted);
  const std::string line = number == 1 ? "the list's first line"
                                       : "line " + std::to_string(number) + " of the list (the "
                                         "first a password can match, as the module counts "
                                         "lines)";
  if (first.events + random.events > 0) {
    check.message = "the installed module wrote event " +
                    std::to_string(first.events > 0 ? first.first_event : random.first_event) +
                    " and accepted every password: it could not use the word list (see above)";
  } else if (first.verdict != FALSE) {
    check.message = "the installed module accepted " + line +
                    ", which it must refuse: check the module with lexsieve try and the list "
                    "with lexsieve lint";
  } else if (random.verdict == FALSE) {
    check.message = "the installed module refused a random password that is not in the list: "
                    "check the module with lexsieve try and the list with lexsieve lint";
  } else {
    check.outcome = Outcome::kOk;
    check.message = "the installed module refused " + line +
                    " and accepted a random password not in the list";
  }
  return check;
}

Check HashesSelfCheckNotRun(const std::string &why) {
  Check check = SelfCheckNotRun(why);
  check.key = KeyOf(kHashesNames, "self_check");
  check.title = TitleOf(kHashesNames, "self-check");
  check.package = Package::kHashes;
  return check;
}

Check HashesSelfCheck(const std::wstring &module_path, const std::string &password) {
  Check check = HashesSelfCheckNotRun("");
  check.outcome = Outcome::kError;
  std::vector<char> breached(password.begin(), password.end()), random;
  if (!RandomPassword(&random)) {
    Wipe(&breached);
    return HashesSelfCheckNotRun("the system gives no random bytes (error " +
                                 std::to_string(GetLastError()) + ")");
  }
  UniqueModule module;
  const PasswordFilterRoutine filter =
      LoadFilter(module_path, kHashesNames, &module, &check.message);
  if (filter == nullptr) {
    Wipe(&breached);
    Wipe(&random);
    return check;
  }
  const Screening first = Screen(filter, &breached);
  const Screening second = Screen(filter, &random);
  const std::string named = "the store's self-check password, " + password + ",";
  if (first.events + second.events > 0) {
    check.message = "the installed module wrote event " +
                    std::to_string(first.events > 0 ? first.first_event : second.first_event) +
                    " and accepted every password: it could not use the store (see above)";
  } else if (first.verdict != FALSE) {
    check.message = "the installed module accepted " + named + " whose hash the store holds: "
                    "check the store with lexsieve status --verify and the module with "
                    "lexsieve try";
  } else if (second.verdict == FALSE) {
    check.message = "the installed module refused a random password, which no store of "
                    "breached passwords holds: check the store with lexsieve status --verify";
  } else {
    check.outcome = Outcome::kOk;
    check.message = "the installed module refused " + named + " and accepted a random password";
  }
  return check;
}
