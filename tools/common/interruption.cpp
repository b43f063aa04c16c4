#include "tools/common/interruption.h"

#include <string.h>

#include <atomic>

#ifdef _WIN32
#include <windows.h>

#include "tools/common/win32_text.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// The held names, in fixed buffers: a signal handler may not allocate, and Windows runs the
// console's control handler on a thread of its own while the program goes on. On Windows the
// files are open with delete sharing, so a removal takes effect once the program has ended.
#ifdef _WIN32
using Name = std::wstring;
wchar_t g_names[4][32768];
Name SystemName(const std::string &path) { return WidePath(path); }
void Remove(const wchar_t *name) { DeleteFileW(name); }
#else
using Name = std::string;
char g_names[4][4096];
Name SystemName(const std::string &path) { return path; }
void Remove(const char *name) { unlink(name); }
#endif
const int kSlots = sizeof g_names / sizeof g_names[0];
const size_t kNameRoom = sizeof g_names[0] / sizeof g_names[0][0];
std::atomic<bool> g_taken[kSlots];  // a holder has the slot
std::atomic<bool> g_held[kSlots];   // and its name is whole, to be removed

void RemoveHeld() {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (g_held[slot].load()) Remove(g_names[slot]);
  }
}

#ifdef _WIN32
BOOL WINAPI RemoveOnControlEvent(DWORD) {
  RemoveHeld();
  return FALSE;  // and the system ends the program as it would have
}
#else
void RemoveAndReraise(int signal_number) {
  RemoveHeld();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}
#endif

}  // namespace

void HandleInterruptions() {
#ifdef _WIN32
  SetConsoleCtrlHandler(&RemoveOnControlEvent, TRUE);
#else
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = &RemoveAndReraise;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaction(signal_number, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
#endif
}

void InterruptionRemoval::Hold(const std::string &path) {
  Release();
  const Name name = SystemName(path);
  if (name.size() >= kNameRoom) return;
  for (int slot = 0; slot < kSlots; ++slot) {
    bool free = false;
    if (!g_taken[slot].compare_exchange_strong(free, true)) continue;
    memcpy(g_names[slot], name.c_str(), (name.size() + 1) * sizeof name[0]);
    g_held[slot].store(true);
    slot_ = slot;
    return;
  }
}

void InterruptionRemoval::Release() {
  if (slot_ < 0) return;
  g_held[slot_].store(false);
  g_taken[slot_].store(false);
  slot_ = -1;
}
