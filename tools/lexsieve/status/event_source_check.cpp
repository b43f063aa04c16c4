#include "tools/lexsieve/status/event_source_check.h"

#include <windows.h>

#include <wchar.h>

#include <algorithm>
#include <vector>

#include "tools/common/counts.h"
#include "tools/common/module_gate.h"
#include "tools/common/system_names.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/package_module.h"
#include "tools/lexsieve/status/registry_read.h"

namespace {

const char kSourceKeyParent[] = kSecurityLogRegistryKey;

// The longest path Windows opens, in UTF-16 units.
const size_t kLongestPath = 32767;
// A registry text longer than this is shown by its start and its length.
const size_t kLongestShown = 300;

// text with its environment variables expanded; false where the system cannot expand it into
// a path. The length the system reports is believed only where the buffer bears it out: its
// closing zero there, and no other before it. A text or a result as long as the longest path is
// none: wine cuts such a result short, and says nothing.
bool Expanded(const std::string &text, std::string *expanded) {
  const std::wstring wide = WideOf(text);
  if (wide.size() >= kLongestPath) return false;
  std::vector<wchar_t> buffer(kLongestPath + 1, L'\0');
  const DWORD length = ExpandEnvironmentStringsW(wide.c_str(), buffer.data(),
                                                 static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= kLongestPath || buffer[length - 1] != 0 ||
      wcslen(buffer.data()) != length - 1) {
    return false;
  }
  *expanded = AnsiOf(std::wstring(buffer.data(), length - 1));
  return true;
}

std::string Shown(const std::string &text) {
  if (text.size() <= kLongestShown) return text;
  return text.substr(0, 60) + "... (" + Counted(text.size(), "character", "characters") + ")";
}

// The first of the ';'-separated files that is the package's module; "" when none is, with *why.
std::string PackageMessageFile(const std::string &files, const PackageNames &names,
                                std::string *why) {
  size_t from = 0;
  while (from <= files.size()) {
    const size_t end = std::min(files.find(';', from), files.size());
    const std::string named = files.substr(from, end - from);
    from = end + 1;
    std::string path;
    if (!Expanded(named, &path)) {
      if (why->empty()) *why = Shown(named) + " cannot be expanded into a path";
      continue;
    }
    if (path.empty()) continue;
    const ModuleCheck check = CheckPackageModule(WideOf(path), NativeMachine(), names);
    // The event log reads the texts as data: the processor the file is built for does not matter.
    if (check.verdict == ModuleVerdict::kUsable || check.verdict == ModuleVerdict::kWrongMachine) {
      return path;
    }
    if (why->empty()) {
      *why = Shown(path) + (check.verdict == ModuleVerdict::kNotFound ? " is not there"
                     : check.verdict == ModuleVerdict::kUnreadable
                         ? " cannot be read (" + ErrorText(check.error) + ")"
                         : std::string(" is not ") + (names.hashes ? "LexsieveHashes.dll, the "
                                                   "breached-password module" : "a Lexsieve module"));
    }
  }
  if (why->empty()) *why = "it names no file";
  return "";
}

// "error events", "warning and information events".
std::string TypesLeftOut(uint32_t types) {
  std::string words;
  const struct {
    uint32_t type;
    const char *name;
  } kTypes[] = {{EVENTLOG_ERROR_TYPE, "error"},
                {EVENTLOG_WARNING_TYPE, "warning"},
                {EVENTLOG_INFORMATION_TYPE, "information"}};
  size_t left = 0;
  for (const auto &row : kTypes) left += (types & row.type) != 0;
  for (const auto &row : kTypes) {
    if ((types & row.type) == 0) continue;
    words += row.name;
    --left;
    words += left == 0 ? " events" : left == 1 ? " and " : ", ";
  }
  return words;
}

}  // namespace

Check EventSourceCheck(const PackageNames &names) {
  const std::string source_key = kSourceKeyParent + std::string(names.event_source);
  const std::string source_key_name = "HKLM\\" + source_key;
  const std::string reinstall = ": run " + std::string(names.install) + ", which writes it afresh";
  Check check = MakeCheck(KeyOf(names, "event_source").c_str(),
                          TitleOf(names, "event source").c_str(), Outcome::kWarning, "");
  const std::string lost = ", so the module's events in the Security log show no text";
  UniqueKey key;
  const LONG opened = OpenKeyForReading(HKEY_LOCAL_MACHINE, source_key.c_str(), &key);
  if (opened == ERROR_FILE_NOT_FOUND) {
    check.message = source_key_name + " is not there" + lost + reinstall;
    return check;
  }
  if (opened != ERROR_SUCCESS) {
    check.message = "cannot open " + source_key_name + " (" + ErrorText(opened) +
                    "): run lexsieve status as an administrator";
    return check;
  }

  const RawValue file = ReadValue(key.get(), "EventMessageFile");
  const RawValue types = ReadValue(key.get(), "TypesSupported");
  std::string problem;
  std::string path;
  if (file.status == kValueAbsent) {
    problem = "it has no EventMessageFile";
  } else if (file.status != kValueRead) {
    problem = "its EventMessageFile cannot be read (" + ErrorText(DWORD(file.status)) + ")";
  } else if (file.type != kRegExpandSz && file.type != kRegSz) {
    problem = "its EventMessageFile is " + RegistryTypeName(file.type) + ", not REG_EXPAND_SZ";
  } else {
    const std::string files = AnsiText(file);
    AddText(&check, "event_message_file", files);
    std::string why;
    path = PackageMessageFile(files, names, &why);
    if (path.empty()) {
      problem = "its EventMessageFile " + Shown(files) + " does not name " +
                (names.hashes ? "LexsieveHashes.dll" : "a Lexsieve module") + ": " + why;
    }
  }
  if (!problem.empty()) {
    check.message = source_key_name + ": " + problem + lost + reinstall;
    return check;
  }
  uint32_t supported = 0;
  if (!DwordOf(types, &supported)) {
    problem = types.status == kValueAbsent ? "it has no TypesSupported"
                                           : "its TypesSupported is not a REG_DWORD";
  } else if ((supported & names.types_supported) != names.types_supported) {
    problem = "its TypesSupported, " + std::to_string(supported) + ", leaves out " +
              TypesLeftOut(names.types_supported & ~supported);
  }
  if (!problem.empty()) {
    check.message = source_key_name + ": " + problem + ", where it should name " +
                    (names.hashes ? "error, warning and information events (7), the types the "
                                    "package writes"
                                  : "error events (1), the only type the module writes") +
                    reinstall;
    return check;
  }
  AddNumber(&check, "types_supported", supported);
  check.outcome = Outcome::kOk;
  check.message = std::string(names.event_source) + " is registered under the Security log, its " +
                  "texts in " + path + ", TypesSupported " +
                  std::to_string(supported);
  return check;
}
