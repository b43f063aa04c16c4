// KeepStore, a deferred action, and DropKeptStore, a commit action: each action's data is the
// store's path.
#include "package/action/kept_store.h"

#include <msi.h>
#include <msiquery.h>

#include "package/action/installer_log.h"
#include "package/action/log_lines.h"
#include "tools/common/system_names.h"
#include "tools/common/win32_text.h"
#include "tools/common/left_copies.h"

std::wstring KeptStorePath(const std::wstring &store) { return store + L".kept-by-package"; }

// The move is tried at least once, as the clock is read only after a failure. Access denied and
// sharing violations are tried again every 20 ms until more than 5000 ms have passed; any other
// error is returned at once.
DWORD MoveIntoPlace(const std::wstring &from, const std::wstring &to) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    // A screening call holds the store for a moment only.
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
        GetTickCount64() - start > 5000) {
      return error;
    }
    Sleep(20);
  }
}

namespace {

// True only for the two codes that say the name is not there. A path that cannot be examined for
// another reason counts as present, so that the caller goes on to work on it and meets the error
// itself.
bool IsMissing(const std::wstring &path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A file that was not there to begin with counts as deleted, so callers need not look first.
DWORD Deleted(const std::wstring &path) {
  if (DeleteFileW(path.c_str()) || IsMissing(path)) return ERROR_SUCCESS;
  return GetLastError();
}

std::string Line(const std::string &text) { return kPackagePrefix + text; }

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall KeepStore(MSIHANDLE install) {
  const std::wstring store = PropertyOf(install, L"CustomActionData");
  if (store.empty()) {
    LogError(install, Line("the action names no store"));
    return ERROR_INSTALL_FAILURE;
  }
  const std::wstring kept = KeptStorePath(store);
  const std::string store_text = AnsiOf(store), kept_text = AnsiOf(kept);
  // A copy that an installation killed before its end left behind is of no use now.
  DWORD error = Deleted(kept);
  // Reached with an error when the old copy could not be deleted; this test and the next are then
  // skipped, and the one report below serves both failures.
  if (error == ERROR_SUCCESS && IsMissing(store)) {
    LogLine(install, Line("no store in place at " + store_text +
                          ": should the installation fail, the package deletes the one it puts "
                          "there"));
    return ERROR_SUCCESS;
  }
  // CreateHardLinkW fails when the new name exists, which is why the old copy had to go first.
  // Once linked, the store's data stays reachable under the kept name even after another file is
  // renamed over the store's own name.
  if (error == ERROR_SUCCESS && !CreateHardLinkW(kept.c_str(), store.c_str(), nullptr)) {
    error = GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    LogError(install, Line("cannot keep the store in place as " + kept_text +
                           " to put back should the installation fail: " + ErrorText(error) +
                           "; the installation stops, and the package puts back everything it "
                           "changed (the rollback's lines follow)"));
    return ERROR_INSTALL_FAILURE;
  }
  LogLine(install, Line("the store in place is kept as " + kept_text +
                        " until the installation is complete: should it fail, the package puts "
                        "it back"));
  return ERROR_SUCCESS;
}

// Nothing can be taken back any more; a copy that cannot be deleted is said, and left.
extern "C" __declspec(dllexport) UINT __stdcall DropKeptStore(MSIHANDLE install) {
  const std::wstring kept = KeptStorePath(PropertyOf(install, L"CustomActionData"));
  // Usual when KeepStore found no store to keep; nothing is logged then.
  if (IsMissing(kept)) return ERROR_SUCCESS;
  const DWORD error = Deleted(kept);
  LogLine(install, Line(error == ERROR_SUCCESS
                            ? "the installation is complete: the old store's copy " +
                                  AnsiOf(kept) + " is deleted"
                            : "cannot delete the old store's copy " + AnsiOf(kept) + ": " +
                                  ErrorText(error) + "; delete it by hand"));
  // Success even when the copy stays behind: the installation is already committed, and a leftover
  // is removed by the next KeepStore.
  return ERROR_SUCCESS;
}

// What installations stopped before their end left beside the store and the word list, taken
// away before this one changes anything: the old store's second name, which this installation's
// rollback would otherwise take for its own and put back over the store in place, and the copies
// that update-hashes and update-list were writing, whose processes no longer run. The store and
// the list themselves are the administrator's, and stay. A file that cannot be deleted is said,
// and left: it stops nothing.
extern "C" __declspec(dllexport) UINT __stdcall ClearLeftovers(MSIHANDLE install) {
  const std::wstring store = PropertyOf(install, L"CustomActionData");
  if (store.empty()) {
    LogLine(install, Line("the action names no store; nothing cleared"));
    return ERROR_SUCCESS;
  }
  const std::wstring kept = KeptStorePath(store);
  if (!IsMissing(kept)) {
    const DWORD error = Deleted(kept);
    LogLine(install, Line(error == ERROR_SUCCESS
                              ? "deleted " + AnsiOf(kept) +
                                    ", the old store's copy that an installation stopped before "
                                    "its end left behind"
                              : "cannot delete " + AnsiOf(kept) +
                                    ", which an installation stopped before its end left "
                                    "behind: " + ErrorText(error) + "; delete it by hand"));
  }
  const std::wstring folder = store.substr(0, store.find_last_of(L'\\') + 1);
  for (const std::wstring &replaced : {store, folder + L"" kWordListFileName}) {
    const LeftCopies left = RemoveLeftCopies(Utf8Of(replaced));
    for (const std::string &path : left.removed) {
      LogLine(install, Line("deleted " + AnsiOf(WidePath(path)) +
                            ", a copy that a run of lexsieve stopped before its end left behind"));
    }
    for (const std::string &path : left.kept) {
      LogLine(install, Line("cannot delete " + AnsiOf(WidePath(path)) +
                            ", a copy that a run of lexsieve stopped before its end left "
                            "behind; delete it by hand"));
    }
  }
  return ERROR_SUCCESS;
}
