/*
 * Wraps five of the module's imports so that each successful open or map adds its result to a set
 * and each close or unmap takes it out. The wrappers and the HandleLedger methods share one
 * heap-allocated Ledger through a file-wide pointer, so one HandleLedger can live at a time. The
 * constructor patches the imports and then fetches the targets they replaced, which the wrappers
 * call for the real work. What remains in the set has not been released through these imports.
 */
#include "tests/wine/support/handle_ledger.h"

#include <mutex>
#include <optional>
#include <set>

#include "tools/common/import_patch.h"

namespace {

struct Ledger {
  std::mutex lock;
  std::set<const void *> held;
  size_t obtained = 0;
  size_t strays = 0;
  void *real[5] = {};
  std::optional<ScopedImports> imports;
} *ledger = nullptr;

// In the order of the table of replacements below.
enum Call { kCreateFile, kCreateMapping, kMapView, kCloseHandle, kUnmapView };

void Obtained(const void *object) {
  std::lock_guard<std::mutex> hold(ledger->lock);
  ++ledger->obtained;
  ledger->held.insert(object);
}

void Released(const void *object) {
  std::lock_guard<std::mutex> hold(ledger->lock);
  // A value missing from the set was obtained outside the ledger's sight or already released; the
  // wrapper still passes it on to the real call.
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
  // Before the real close, since the system may reuse the value at once. In the other order,
  // thread A closes 0x40, thread B opens a file and gets 0x40, and A's late erase drops B's handle
  // from the set.
  Released(handle);
  return reinterpret_cast<decltype(&CloseHandle)>(ledger->real[kCloseHandle])(handle);
}

BOOL WINAPI LedgerUnmapViewOfFile(LPCVOID view) {
  Released(view);
  return reinterpret_cast<decltype(&UnmapViewOfFile)>(ledger->real[kUnmapView])(view);
}

const ImportReplacement kLedgerCalls[] = {
    {"KERNEL32.dll", "CreateFileA", reinterpret_cast<void *>(&LedgerCreateFileA)},
    {"KERNEL32.dll", "CreateFileMappingA", reinterpret_cast<void *>(&LedgerCreateFileMappingA)},
    {"KERNEL32.dll", "MapViewOfFile", reinterpret_cast<void *>(&LedgerMapViewOfFile)},
    {"KERNEL32.dll", "CloseHandle", reinterpret_cast<void *>(&LedgerCloseHandle)},
    {"KERNEL32.dll", "UnmapViewOfFile", reinterpret_cast<void *>(&LedgerUnmapViewOfFile)},
};

}  // namespace

HandleLedger::HandleLedger(HMODULE module) {
  ledger = new Ledger;
  ledger->imports.emplace(module, kLedgerCalls);
  // previous(call) is the target of row call, so the enum and the table must keep the same order,
  // or a wrapper would call a function of another signature.
  for (int call = kCreateFile; call <= kUnmapView; ++call) {
    ledger->real[call] = ledger->imports->previous(call);
  }
}

HandleLedger::~HandleLedger() {
  // The imports go back first, because the wrappers use ledger.
  ledger->imports.reset();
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
