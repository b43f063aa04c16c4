// Times what a refusal's event costs LexsieveHashes.dll, under wine, in one process: the call that
// refuses a password in the store with its event, against the same call with no event, warm.
//
// Usage: hashes_events_bench MODULE CALLS PRESENT
//   MODULE is copied into the system directory as LexsieveHashes.dll; "allhashes" there is a
//   store that holds "bench-present-I" for I below PRESENT (bench/hashes-events-run links it).
//   Each of CALLS rounds times, in turn, the three figures on one password each:
//
//   refused-event     a password in the store, refused: the package registers its source,
//                     writes the event naming the account and deregisters again
//   refused-no-event  the same, with the package's RegisterEventSourceW made to fail here, as
//                     when the source cannot be registered: the package writes no event
//   accepted          a password not in the store, for scale
//
// The account is "bench-user-0042", a name of 15 characters. Wine's event log is a stub: its
// ReportEventW keeps nothing and sends nothing anywhere, so the difference of the first two is the
// package's own part of an event (the calls and their arguments made on the stack), not what
// Windows' event log service adds to it. Prints "figure median_us p99_us calls", and the same of
// the difference of the two refusals round by round ("event-difference"); exits 1 on a wrong
// verdict or an event not written or written where none was to be.
#include <windows.h>

#include <ntsecapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/package_timing.h"
#include "tools/common/import_patch.h"

namespace {

// The package's registration of its source, passed on or refused.
bool refuse_registration = false;
unsigned long registrations = 0;
void *real_registration = nullptr;

HANDLE WINAPI SwitchedRegisterEventSourceW(LPCWSTR server, LPCWSTR source) {
  if (refuse_registration) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  ++registrations;
  return reinterpret_cast<decltype(&RegisterEventSourceW)>(real_registration)(server, source);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hashes_events_bench MODULE CALLS PRESENT\n");
    return 2;
  }
  PasswordFilterRoutine filter = nullptr;
  const HMODULE module = InstallPackage(argv[1], &filter);
  if (module == nullptr) return 1;
  const ScopedImport registration(module, "ADVAPI32.dll", "RegisterEventSourceW",
                                  reinterpret_cast<void *>(&SwitchedRegisterEventSourceW));
  if (!registration.installed()) {
    std::fprintf(stderr, "the package does not import RegisterEventSourceW\n");
    return 1;
  }
  real_registration = registration.previous();
  const int calls = std::atoi(argv[2]);
  const int present = std::atoi(argv[3]);

  wchar_t account_units[] = L"bench-user-0042";
  UNICODE_STRING account = {30, 30, account_units};
  const struct Figure {
    const char *name;
    bool in_store;
    bool refuse_registration;
  } kFigures[] = {{"refused-event", true, false},
                  {"refused-no-event", true, true},
                  {"accepted", false, false}};
  std::vector<double> times[3];
  bool wrong = false;
  // One untimed round first, so that every page the calls touch is in memory.
  for (int round = -1; round < calls; ++round) {
    for (int f = 0; f < 3; ++f) {
      const Figure &figure = kFigures[f];
      const int i = round < 0 ? 0 : round;
      std::wstring password = figure.in_store ? L"bench-present-" + std::to_wstring(i % present)
                                              : L"bench-absent-" + std::to_wstring(i);
      UNICODE_STRING secret = {USHORT(password.size() * 2), USHORT(password.size() * 2),
                               &password[0]};
      refuse_registration = figure.refuse_registration;
      const unsigned long registered = registrations;
      LARGE_INTEGER from, to;
      QueryPerformanceCounter(&from);
      const BOOLEAN verdict = filter(&account, nullptr, &secret, FALSE);
      QueryPerformanceCounter(&to);
      const bool wrong_verdict = verdict != (figure.in_store ? FALSE : TRUE);
      const bool wrong_event =
          (registrations != registered) != (figure.in_store && !figure.refuse_registration);
      if ((wrong_verdict || wrong_event) && !wrong) {
        std::fprintf(stderr, "%s, round %d: %s\n", figure.name, round,
                     wrong_verdict ? "the verdict is wrong" : "the event is not as expected");
      }
      wrong |= wrong_verdict || wrong_event;
      if (round >= 0) times[f].push_back(Microseconds(from, to));
    }
  }
  refuse_registration = false;
  if (wrong) {
    std::fprintf(stderr, "a verdict of the package, or its event, is not as the benchmark expects\n");
    return 1;
  }
  for (int f = 0; f < 3; ++f) {
    std::printf("%s %.2f %.2f %zu\n", kFigures[f].name, Percentile(times[f], 0.5),
                Percentile(times[f], 0.99), times[f].size());
  }
  // The two refusals of each round, one after the other: their difference, round by round, is
  // less disturbed by the machine's slow moments than the difference of the two medians.
  std::vector<double> differences;
  for (size_t i = 0; i < times[0].size(); ++i) differences.push_back(times[0][i] - times[1][i]);
  std::printf("event-difference %.2f %.2f %zu\n", Percentile(differences, 0.5),
              Percentile(differences, 0.99), differences.size());
  return 0;
}
