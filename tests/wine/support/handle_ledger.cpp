#include "tests/wine/support/handle_ledger.h"

#include <mutex>
#include <set>

#include "tools/common/import_patch.h"

namespace {

struct Ledger {
  std::mutex lock;
  std::set<const void *> held;
  size_t obtained = 0;
  size_t strays = 0;
  void *real[5] = {};
} *ledger = nullptr;

enum Call { kCreateFile, kCreateMapping, kMapView, kCloseHandle, kUnmapView };

const char *const kNames[5] = {"CreateFileA", "CreateFileMappingA", "MapViewOfFile",
                               "CloseHandle", "UnmapViewOfFile"};

void Obtained(const void *object) {
  std::lock_guard<std::mutex> hold(ledger->lock);
  ++ledger->obtained;
  ledger->held.insert(object);
}

void Released(const void *object) {
  std::lock_guard<std::mutex> hold(ledger->lock);
  if (ledger->held.erase(object) == 0) ++ledger->strays;
}

HANDLE WINAPI LedgerCreateFileA(LPCSTR path, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                DWORD attributes, HANDLE model) {
  HANDLE file = reinterpret_cast<decltype(&CreateFileA)>(ledger->real[kCreateFile])(
      path, access, share, security, disposition, attributes, model);
  if (file != INVALID_HANDLE_VALUE) Obtained(file);
  return file;
}

HANDLE WINAPI LedgerCreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security,
                                       DWORD protection, DWORD high, DWORD low, LPCSTR name) {
  HANDLE mapping = reinterpret_cast<decltype(&CreateFileMappingA)>(ledger->real[kCreateMapping])(
      file, security, protection, high, low, name);
  if (mapping != nullptr) Obtained(mapping);
  return mapping;
}

LPVOID WINAPI LedgerMapViewOfFile(HANDLE mapping, DWORD access, DWORD high, DWORD low,
                                  SIZE_T length) {
  LPVOID view = reinterpret_cast<decltype(&MapViewOfFile)>(ledger->real[kMapView])(
      mapping, access, high, low, length);
  if (view != nullptr) Obtained(view);
  return view;
}

BOOL WINAPI LedgerCloseHandle(HANDLE handle) {
  Released(handle);
  return reinterpret_cast<decltype(&CloseHandle)>(ledger->real[kCloseHandle])(handle);
}

BOOL WINAPI LedgerUnmapViewOfFile(LPCVOID view) {
  Released(view);
  return reinterpret_cast<decltype(&UnmapViewOfFile)>(ledger->real[kUnmapView])(view);
}

}  // namespace

HandleLedger::HandleLedger(HMODULE module) {
  ledger = new Ledger;
  void *const wrappers[5] = {
      reinterpret_cast<void *>(&LedgerCreateFileA),
      reinterpret_cast<void *>(&LedgerCreateFileMappingA),
      reinterpret_cast<void *>(&LedgerMapViewOfFile), reinterpret_cast<void *>(&LedgerCloseHandle),
      reinterpret_cast<void *>(&LedgerUnmapViewOfFile)};
  for (int call = 0; call < 5; ++call) {
    ledger->real[call] = ReplaceImport(module, "KERNEL32.dll", kNames[call], wrappers[call]);
  }
  module_ = module;
}

HandleLedger::~HandleLedger() {
  for (int call = 0; call < 5; ++call) {
    if (ledger->real[call] != nullptr) {
      ReplaceImport(module_, "KERNEL32.dll", kNames[call], ledger->real[call]);
    }
  }
  delete ledger;
  ledger = nullptr;
}

size_t HandleLedger::obtained() const {
  std::lock_guard<std::mutex> hold(ledger->lock);
  return ledger->obtained;
}

size_t HandleLedger::outstanding() const {
  std::lock_guard<std::mutex> hold(ledger->lock);
  return ledger->held.size();
}

size_t HandleLedger::strays() const {
  std::lock_guard<std::mutex> hold(ledger->lock);
  return ledger->strays;
}
