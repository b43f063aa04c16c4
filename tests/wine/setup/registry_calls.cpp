#include "tests/wine/setup/registry_calls.h"

#include <algorithm>

namespace {

RegistryCallLog *current = nullptr;

// In the order of the table of replacements below.
enum { kOpen, kCreate, kQuery, kSet, kDelete, kClose };

template <typename Function>
Function Real(int index) {
  return reinterpret_cast<Function>(current->Real(index));
}

LONG WINAPI LogRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
  LONG code;
  if (!current->Refuses("RegOpenKeyExA", &code)) {
    code = Real<decltype(&RegOpenKeyExA)>(kOpen)(root, path, options, access, key);
    if (code == ERROR_SUCCESS) current->Opened(*key);
  }
  current->Record("RegOpenKeyExA", code);
  return code;
}

LONG WINAPI LogRegCreateKeyExA(HKEY root, LPCSTR path, DWORD reserved, LPSTR class_name,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY key, LPDWORD disposition) {
  LONG code;
  if (!current->Refuses("RegCreateKeyExA", &code)) {
    code = Real<decltype(&RegCreateKeyExA)>(kCreate)(root, path, reserved, class_name, options,
                                                     access, security, key, disposition);
    if (code == ERROR_SUCCESS) current->Opened(*key);
  }
  current->Record("RegCreateKeyExA", code);
  return code;
}

LONG WINAPI LogRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD size) {
  LONG code;
  if (!current->Refuses("RegQueryValueExA", &code)) {
    code = Real<decltype(&RegQueryValueExA)>(kQuery)(key, name, reserved, type, data, size);
  }
  current->Record("RegQueryValueExA", code);
  return code;
}

LONG WINAPI LogRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data,
                              DWORD size) {
  LONG code;
  if (!current->Refuses("RegSetValueExA", &code)) {
    code = Real<decltype(&RegSetValueExA)>(kSet)(key, name, reserved, type, data, size);
  }
  current->Record("RegSetValueExA", code);
  return code;
}

LONG WINAPI LogRegDeleteKeyA(HKEY root, LPCSTR path) {
  LONG code;
  if (!current->Refuses("RegDeleteKeyA", &code)) {
    code = Real<decltype(&RegDeleteKeyA)>(kDelete)(root, path);
  }
  current->Record("RegDeleteKeyA", code);
  return code;
}

LONG WINAPI LogRegCloseKey(HKEY key) {
  LONG code = Real<decltype(&RegCloseKey)>(kClose)(key);
  current->Closed(key);
  LONG refused;
  if (current->Refuses("RegCloseKey", &refused)) code = refused;
  current->Record("RegCloseKey", code);
  return code;
}

const ImportReplacement kRegistryCalls[] = {
    {"ADVAPI32.dll", "RegOpenKeyExA", reinterpret_cast<void *>(&LogRegOpenKeyExA)},
    {"ADVAPI32.dll", "RegCreateKeyExA", reinterpret_cast<void *>(&LogRegCreateKeyExA)},
    {"ADVAPI32.dll", "RegQueryValueExA", reinterpret_cast<void *>(&LogRegQueryValueExA)},
    {"ADVAPI32.dll", "RegSetValueExA", reinterpret_cast<void *>(&LogRegSetValueExA)},
    {"ADVAPI32.dll", "RegDeleteKeyA", reinterpret_cast<void *>(&LogRegDeleteKeyA)},
    {"ADVAPI32.dll", "RegCloseKey", reinterpret_cast<void *>(&LogRegCloseKey)},
};

}  // namespace

RegistryCallLog::RegistryCallLog(HMODULE module, const char *refused, LONG refusal)
    : refused_(refused), refusal_(refusal), stray_closes_(0) {
  current = this;
  imports_.emplace(module, kRegistryCalls);
}

RegistryCallLog::~RegistryCallLog() {
  imports_.reset();
  current = nullptr;
}

bool RegistryCallLog::installed() const { return imports_->installed(); }

bool RegistryCallLog::Refuses(const char *function, LONG *code) const {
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
  std::string shown;
  for (const RegistryCall &call : calls_) {
    shown += " " + call.function + "=" + std::to_string(call.code);
  }
  return calls_.empty() ? "no registry call" : shown;
}
