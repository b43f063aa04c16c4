/*
 * Puts replacements for six registry functions into one module's imports and keeps a log of the
 * calls made through them. Each replacement reaches the log through current, asks Refuses whether
 * the call must fail, and records the name and result. Successful opens and creates add to a list
 * of open keys, which closes shorten. Since current holds a single log, the lifetimes of two logs
 * must not overlap.
 */
#include "tests/wine/setup/registry_calls.h"

#include <algorithm>

namespace {

RegistryCallLog *current = nullptr;

// In the order of the table of replacements below.
enum { kOpen, kCreate, kQuery, kSet, kDelete, kClose };
const char *const kNames[] = {"RegOpenKeyExA",  "RegCreateKeyExA", "RegQueryValueExA",
                              "RegSetValueExA", "RegDeleteKeyA",   "RegCloseKey"};

template <typename Function>
Function Real(int index) {
  return reinterpret_cast<Function>(current->Real(index));
}

// The call passed on to the real function, unless the log refuses it; either way recorded.
template <int kCall, typename Function, typename... Arguments>
LONG PassedOn(Arguments... arguments) {
  LONG code;
  // Refuses must run before Record, because it takes the number of calls recorded so far as the
  // index of this one. A refused call never reaches the registry, so its output parameters stay as
  // the caller set them.
  if (!current->Refuses(kNames[kCall], &code)) code = Real<Function>(kCall)(arguments...);
  current->Record(kNames[kCall], code);
  return code;
}

// A refusal is a failure code: only a real open hands out a key.
LONG WINAPI LogRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
  const LONG code =
      PassedOn<kOpen, decltype(&RegOpenKeyExA)>(root, path, options, access, key);
  if (code == ERROR_SUCCESS) current->Opened(*key);
  return code;
}

LONG WINAPI LogRegCreateKeyExA(HKEY root, LPCSTR path, DWORD reserved, LPSTR class_name,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY key, LPDWORD disposition) {
  const LONG code = PassedOn<kCreate, decltype(&RegCreateKeyExA)>(
      root, path, reserved, class_name, options, access, security, key, disposition);
  if (code == ERROR_SUCCESS) current->Opened(*key);
  return code;
}

LONG WINAPI LogRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD size) {
  return PassedOn<kQuery, decltype(&RegQueryValueExA)>(key, name, reserved, type, data, size);
}

LONG WINAPI LogRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data,
                              DWORD size) {
  return PassedOn<kSet, decltype(&RegSetValueExA)>(key, name, reserved, type, data, size);
}

LONG WINAPI LogRegDeleteKeyA(HKEY root, LPCSTR path) {
  return PassedOn<kDelete, decltype(&RegDeleteKeyA)>(root, path);
}

// A refused close still closes: only its result is the refusal.
LONG WINAPI LogRegCloseKey(HKEY key) {
  LONG code = Real<decltype(&RegCloseKey)>(kClose)(key);
  // Runs whatever the real close returned, so a key leaves the list even when its close reports an
  // error.
  current->Closed(key);
  LONG refused;
  if (current->Refuses(kNames[kClose], &refused)) code = refused;
  current->Record(kNames[kClose], code);
  return code;
}

const ImportReplacement kRegistryCalls[] = {
    {"ADVAPI32.dll", kNames[kOpen], reinterpret_cast<void *>(&LogRegOpenKeyExA)},
    {"ADVAPI32.dll", kNames[kCreate], reinterpret_cast<void *>(&LogRegCreateKeyExA)},
    {"ADVAPI32.dll", kNames[kQuery], reinterpret_cast<void *>(&LogRegQueryValueExA)},
    {"ADVAPI32.dll", kNames[kSet], reinterpret_cast<void *>(&LogRegSetValueExA)},
    {"ADVAPI32.dll", kNames[kDelete], reinterpret_cast<void *>(&LogRegDeleteKeyA)},
    {"ADVAPI32.dll", kNames[kClose], reinterpret_cast<void *>(&LogRegCloseKey)},
};

}  // namespace

RegistryCallLog::RegistryCallLog(HMODULE module, const char *refused, LONG refusal)
    : refused_(refused), refusal_(refusal), stray_closes_(0) {
  // Set before the imports are replaced, since the replacements use current without a null check.
  // The destructor goes in the opposite order for the same reason.
  current = this;
  imports_.emplace(module, kRegistryCalls);
}

RegistryCallLog::~RegistryCallLog() {
  imports_.reset();
  current = nullptr;
}

bool RegistryCallLog::installed() const { return imports_->installed(); }

bool RegistryCallLog::Refuses(const char *function, LONG *code) const {
  // With refused_index_ 2, two calls pass and are recorded, then the third is refused. The index
  // is checked first, so its code wins over the refusal by name. The code is written only when the
  // result is true.
  if (calls_.size() == refused_index_) {
    *code = refused_index_code_;
    return true;
  }
  if (refused_ != function) return false;
  *code = refusal_;
  return true;
}

void RegistryCallLog::Record(const char *function, LONG code) { calls_.push_back({function, code}); }

void RegistryCallLog::Closed(HKEY key) {
  // One close cancels one open: a key opened once and closed twice leaves the list at the first
  // close and counts as stray at the second.
  auto found = std::find(open_keys_.begin(), open_keys_.end(), key);
  if (found == open_keys_.end()) {
    ++stray_closes_;
  } else {
    open_keys_.erase(found);
  }
}

std::vector<std::string> RegistryCallLog::functions() const {
  std::vector<std::string> names;
  for (const RegistryCall &call : calls_) names.push_back(call.function);
  return names;
}

std::string RegistryCallLog::Shown() const {
  // An open that failed with code 5 adds " RegOpenKeyExA=5"; entries follow call order.
  std::string shown;
  for (const RegistryCall &call : calls_) {
    shown += " " + call.function + "=" + std::to_string(call.code);
  }
  return calls_.empty() ? "no registry call" : shown;
}
