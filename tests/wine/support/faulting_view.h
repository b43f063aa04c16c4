// A view whose second page cannot be read, handed to the module in place of the real view of a
// word list two pages long. Its first page is one line of 'a' with no line end, so the scan runs
// into the second page and faults there, inside the module's guard.
#pragma once

#include <windows.h>

#include "tools/common/import_patch.h"

const SIZE_T kPage = 4096;
// The size of the list the module is to map: the faulting view stands for all of it.
const SIZE_T kFaultingViewSize = 2 * kPage;

// A new faulting view, and its release.
void *NewFaultingView();
BOOL FreeFaultingView(LPCVOID view);

// While it lives, the module's MapViewOfFile hands out new faulting views and its UnmapViewOfFile
// frees them; with replace false it replaces nothing, for tables whose rows differ in that. One
// at a time.
class FaultingViews {
 public:
  explicit FaultingViews(HMODULE module, bool replace = true);
  FaultingViews(const FaultingViews &) = delete;
  FaultingViews &operator=(const FaultingViews &) = delete;

  bool installed() const { return map_.installed() && unmap_.installed(); }
  int maps() const;
  int unmaps() const;
  const void *last_mapped() const;
  const void *last_unmapped() const;

 private:
  ScopedImport map_;
  ScopedImport unmap_;
};
