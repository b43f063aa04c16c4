/*
 * Swaps the module's view mapping for memory whose second page raises an access violation when
 * touched, and counts the calls. The two replacements work on file-wide counts, which the
 * constructor of FaultingViews zeroes and its accessors read. A view passes from NewFaultingView
 * to the module and back through FreeFaultingView when the module unmaps it.
 */
#include "tests/wine/support/faulting_view.h"

#include <cstring>

namespace {

struct Counts {
  int maps = 0;
  int unmaps = 0;
  const void *last_mapped = nullptr;
  const void *last_unmapped = nullptr;
} counts;

LPVOID WINAPI MapFaultingView(HANDLE, DWORD, DWORD, DWORD, SIZE_T) {
  void *view = NewFaultingView();
  ++counts.maps;
  counts.last_mapped = view;
  return view;
}

BOOL WINAPI UnmapFaultingView(LPCVOID view) {
  ++counts.unmaps;
  counts.last_unmapped = view;
  return FreeFaultingView(view);
}

}  // namespace

void *NewFaultingView() {
  char *view = static_cast<char *>(
      VirtualAlloc(nullptr, kFaultingViewSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (view == nullptr) return nullptr;
  memset(view, 'a', kPage);
  DWORD old = 0;
  VirtualProtect(view + kPage, kPage, PAGE_NOACCESS, &old);
  return view;
}

// MEM_RELEASE takes a size of 0 and the base address of the allocation, so view must be exactly
// what NewFaultingView returned.
BOOL FreeFaultingView(LPCVOID view) { return VirtualFree(const_cast<LPVOID>(view), 0, MEM_RELEASE); }

FaultingViews::FaultingViews(HMODULE module, bool replace)
    : map_(module, "KERNEL32.dll", replace ? "MapViewOfFile" : "",
           reinterpret_cast<void *>(&MapFaultingView)),
      unmap_(module, "KERNEL32.dll", replace ? "UnmapViewOfFile" : "",
             reinterpret_cast<void *>(&UnmapFaultingView)) {
  counts = Counts();
}

int FaultingViews::maps() const { return counts.maps; }
int FaultingViews::unmaps() const { return counts.unmaps; }
const void *FaultingViews::last_mapped() const { return counts.last_mapped; }
const void *FaultingViews::last_unmapped() const { return counts.last_unmapped; }
