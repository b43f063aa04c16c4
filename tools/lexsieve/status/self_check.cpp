#include "tools/lexsieve/status/self_check.h"

#include <windows.h>
#include <ntsecapi.h>

#include <vector>

#include "filter/line_scan.h"
#include "tools/common/counts.h"
#include "tools/common/dry_run_filter.h"
#include "tools/common/mapped_list.h"
#include "tools/common/module_gate.h"
#include "tools/common/owners.h"
#include "tools/common/win32_text.h"
#include "tools/common/wipe.h"
#include "tools/lexsieve/status/package_module.h"
#include "tools/word_list/module_lines.h"
// The breached-password package's event identifiers, from the header windmc writes beside its
// message table.
#include "hashes_messages.h"

namespace {

// 24 characters out of 62 give about 10^43 passwords, so a chance match with a listed or breached
// one need not be reckoned with.
const size_t kRandomLength = 24;

// Letters and digits from the system's random source; false when it gives none.
bool RandomPassword(std::vector<char> *password) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> random(kRandomLength);
  if (!RtlGenRandom(random.data(), static_cast<ULONG>(random.size()))) return false;
  password->resize(kRandomLength);
  // 62 is the number of characters in kAlphabet and must change with it. A byte of 200 gives 200 %
  // 62 = 14, the letter O.
  for (size_t i = 0; i < kRandomLength; ++i) (*password)[i] = kAlphabet[random[i] % 62];
  // The password can be worked out from these bytes, so they are wiped as well.
  WipeBytes(&random);
  return true;
}

// The first error event either screening reported, which says why the module accepted both; 0
// for none. The breached-password package's events of a breached password are no errors.
DWORD FirstError(const Screening &first, const Screening &second) {
  for (const Screening *screening : {&first, &second}) {
    for (size_t i = 0; i < screening->event_count && i < kScreeningEventsKept; ++i) {
      if (screening->events[i].type == EVENTLOG_ERROR_TYPE) return screening->events[i].identifier;
    }
  }
  return 0;
}

bool Reported(const Screening &screening, DWORD identifier) {
  for (size_t i = 0; i < screening.event_count && i < kScreeningEventsKept; ++i) {
    if (screening.events[i].identifier == identifier) return true;
  }
  return false;
}

// The package's module, checked, loaded and its event-log calls caught; false with *why when it
// cannot be had so.
bool LoadFilter(const std::wstring &module_path, const PackageNames &names, DryRunFilter *filter,
                std::string *why) {
  // What is loaded is what was checked: the file is held from the check to the load.
  ModuleCheck found = CheckPackageModule(module_path, OwnMachine(), names);
  const FilterLoad load = filter->Load(module_path, &found);
  // From here on the message names the earliest cause: the gate's verdict on the file, then the
  // system's load error, and last a module that loaded but lacks a usable PasswordFilter.
  if (load == FilterLoad::kLoaded) return true;
  *why = AnsiOf(module_path) +
         (found.verdict != ModuleVerdict::kUsable ? ": " + found.reason
          : load == FilterLoad::kNotLoaded
              ? " cannot be loaded (" + ErrorText(filter->error()) + ")"
              : " has no PasswordFilter that reports through the event log") +
         ": copy a " + names.module_file + " built for this Windows there";
  return false;
}

}  // namespace

// A warning, not an error: a self-check that did not run proves nothing about the module, and an
// error would turn the whole verdict to "NOT screened".
Check SelfCheckNotRun(const std::string &why) {
  Check check = MakeCheck("self_check", "self-check", Outcome::kWarning, "not run: " + why);
  return check;
}

Check SelfCheck(const std::wstring &module_path, const std::wstring &list_file) {
  const std::string list_path = AnsiOf(list_file);
  Check check = MakeCheck("self_check", "self-check", Outcome::kError, "");
  std::vector<char> listed, unlisted;
  uint64_t number = 0;
  bool plain = true;  // a line whose match depends on no byte-order mark, UTF-8 or zero byte
  {
    const MappedList list(Utf8Path(list_file));
    if (list.opening() != ListOpening::kMapped) {
      return SelfCheckNotRun("the word list cannot be used (see above)");
    }
    ModuleLine first = FirstPlainLine(list.bytes(), list.size());
    if (first.number == 0) {
      plain = false;
      first = FirstMatchableLine(list.bytes(), list.size());
    }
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
        WipeBytes(&listed);
        return SelfCheckNotRun("the system gives no random bytes (" +
                               ErrorText(GetLastError()) + ")");
      }
      if (!ListHoldsLine(list.bytes(), list.size(),
                         reinterpret_cast<const unsigned char *>(unlisted.data()),
                         static_cast<uint32_t>(unlisted.size()))) {
        break;
      }
    }
  }

  DryRunFilter filter;
  if (!LoadFilter(module_path, kWordListNames, &filter, &check.message)) {
    WipeBytes(&listed);
    WipeBytes(&unlisted);
    return check;
  }

  const Screening first = filter.ScreenAnsi(&listed);
  const Screening random = filter.ScreenAnsi(&unlisted);
  const std::string line =
      !plain ? "line " + Grouped(number) + " of the list (as the module counts lines)"
      : number == 1
          ? std::string("the list's first line")
          : "line " + Grouped(number) + " of the list (the first that a password typed as "
                                        "written matches, as the module counts lines)";
  const DWORD error = FirstError(first, random);
  if (error != 0) {
    check.message = "the installed module wrote event " + std::to_string(error) +
                    " and accepted every password: it could not use the word list (see above)";
  } else if (!first.refused) {
    check.message = "the installed module accepted " + line +
                    ", which it must refuse: check the module with lexsieve try and the list "
                    "with lexsieve lint";
  } else if (random.refused) {
    check.message = "the installed module refused a random password that is not in the list: "
                    "check the module with lexsieve try and the list with lexsieve lint";
  } else if (!plain) {
    // The module screens, but by bytes its author did not write as such.
    check.outcome = Outcome::kWarning;
    check.message = "the installed module refused " + line +
                    " and accepted a random password not in the list, but no line of the list "
                    "is matched as its author reads it (each is empty, follows a byte-order "
                    "mark, or is UTF-8 beyond ASCII): the check could only use the line's bytes "
                    "as the module reads them; mend the list with lexsieve lint --fix OUT " +
                    list_path + " and put it in place with lexsieve update-list OUT";
  } else {
    check.outcome = Outcome::kOk;
    check.message = "the installed module refused " + line +
                    " and accepted a random password not in the list";
  }
  return check;
}

Check HashesSelfCheckNotRun(const std::string &why) {
  // Starts from the word list's check and replaces key, title and package. Without the new
  // package, a hashes finding would count against the word list in the verdict.
  Check check = SelfCheckNotRun(why);
  check.key = KeyOf(kHashesNames, "self_check");
  check.title = TitleOf(kHashesNames, "self-check");
  check.package = Package::kHashes;
  return check;
}

Check HashesSelfCheck(const std::wstring &module_path, const StoreSelfCheck &store) {
  Check check = HashesSelfCheckNotRun("");
  check.outcome = Outcome::kError;
  const std::string &password = store.password;
  const std::string named = "the store's self-check password, " + password + ",";
  // What the module makes of the password tells something only where the store holds its hash.
  if (!store.unreadable.empty()) {
    check.message = "the store could not be read to look " + named + " up (" + store.unreadable +
                    "): check the disk, then run lexsieve status again";
    return check;
  }
  if (!store.held) {
    check.message = named + " which its header names, is not among its entries (its hash is not "
                    "in the store), so the store was changed since it was built: check it with "
                    "lexsieve status --verify, and put it in place again with lexsieve "
                    "update-hashes STORE";
    return check;
  }
  std::vector<char> breached(password.begin(), password.end()), random;
  if (!RandomPassword(&random)) {
    WipeBytes(&breached);
    return HashesSelfCheckNotRun("the system gives no random bytes (" +
                                 ErrorText(GetLastError()) + ")");
  }
  DryRunFilter filter;
  if (!LoadFilter(module_path, kHashesNames, &filter, &check.message)) {
    WipeBytes(&breached);
    WipeBytes(&random);
    return check;
  }
  const Screening first = filter.ScreenAnsi(&breached);
  const Screening second = filter.ScreenAnsi(&random);
  const DWORD error = FirstError(first, second);
  // An audit-only store accepts the password and logs it as one it would have refused.
  const bool audited = !first.refused && Reported(first, EVENT_PASSWORD_WOULD_HAVE_BEEN_REFUSED);
  if (error != 0) {
    check.message = "the installed module wrote event " + std::to_string(error) +
                    " and accepted every password: it could not use the store (see above)";
  } else if (!first.refused && !audited) {
    check.message = "the installed module accepted " + named + " whose hash the store holds: "
                    "check the store with lexsieve status --verify and the module with "
                    "lexsieve try";
  } else if (second.refused || Reported(second, EVENT_PASSWORD_WOULD_HAVE_BEEN_REFUSED)) {
    check.message = "the installed module " +
                    std::string(second.refused ? "refused" : "would have refused") +
                    " a random password, which no store of breached passwords holds: check the "
                    "store with lexsieve status --verify";
  } else if (audited) {
    check.outcome = Outcome::kOk;
    check.message = "the installed module accepted " + named + " and logged it as one it would "
                    "have refused (event " + std::to_string(EVENT_PASSWORD_WOULD_HAVE_BEEN_REFUSED) +
                    ": the store is audit-only), and accepted a random password";
  } else {
    check.outcome = Outcome::kOk;
    check.message = "the installed module refused " + named + " and accepted a random password";
  }
  return check;
}
