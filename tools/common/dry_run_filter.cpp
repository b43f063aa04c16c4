/*
 * Loads a checked module, redirects its event-log imports, then calls its PasswordFilter directly.
 * Screen pairs the verdict with the events drained from the capture, whose state is shared by the
 * whole process. ScreenAnsi only converts, delegates to Screen and wipes.
 */
#include "tools/common/dry_run_filter.h"

#include "tools/common/wipe.h"

FilterLoad DryRunFilter::Load(const std::wstring &path, ModuleCheck *check) {
  // Cleared first and set again only once the capture is installed, so after a failed Load, Screen
  // returns a default Screening without calling the module.
  filter_ = nullptr;
  module_ = LoadCheckedModule(path, check, &error_);
  if (!module_) return FilterLoad::kNotLoaded;
  const auto filter = reinterpret_cast<PasswordFilterRoutine>(
      reinterpret_cast<void *>(GetProcAddress(module_.get(), "PasswordFilter")));
  if (filter == nullptr) return FilterLoad::kNoPasswordFilter;
  if (!InstallEventCapture(module_.get())) return FilterLoad::kNoEventLog;
  filter_ = filter;
  return FilterLoad::kLoaded;
}

Screening DryRunFilter::Screen(UNICODE_STRING *password) const {
  Screening screening;
  if (filter_ == nullptr) return screening;
  UNICODE_STRING account = {0, 0, nullptr};
  UNICODE_STRING full_name = {0, 0, nullptr};
  screening.refused = filter_(&account, &full_name, password, FALSE) == FALSE;
  screening.event_count = TakeCapturedEvents(screening.events, kScreeningEventsKept);
  return screening;
}

Screening DryRunFilter::ScreenAnsi(std::vector<char> *ansi) const {
  // One spare unit keeps the buffer non-empty for an empty password. For "abc", Length is 6 and
  // MaximumLength 8.
  std::vector<wchar_t> wide(ansi->size() + 1);
  const int units = ansi->empty() ? 0
                                  : MultiByteToWideChar(CP_ACP, 0, ansi->data(),
                                                        static_cast<int>(ansi->size()),
                                                        wide.data(), static_cast<int>(wide.size()));
  WipeBytes(ansi);
  UNICODE_STRING password = {static_cast<USHORT>(units * sizeof(wchar_t)),
                             static_cast<USHORT>(wide.size() * sizeof(wchar_t)), wide.data()};
  const Screening screening = Screen(&password);
  WipeBytes(&wide);
  return screening;
}
