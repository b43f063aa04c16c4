// A bound on the wait for msiexec, and what a run that outlives it says. Under load wine sometimes
// never starts the process that hosts a package's custom action, and its msiexec then waits for
// that host forever: such a run says nothing of the package. Any other run that outlives the bound
// is the package's own hang.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// package_tests.exe ends with this status when wine kept a test from running the package; the
// package tests are then run again in a new prefix (./dev test), a bounded number of times.
const int kStatusTryInNewPrefix = 75;

// The processes that msiexec started, and theirs, each as "NAME (process ID)".
std::vector<std::string> ProcessesStartedBy(DWORD process_id);

// Ends those processes and then the process itself.
void EndWithEverythingItStarted(HANDLE process, DWORD process_id);

enum class HangVerdict {
  kHostNeverStarted,  // wine's refusal: the package never ran
  kPackageHangs,
};

// A run that outlived the bound: wine's refusal when nothing that msiexec started is alive and the
// log's last started action is one of the package's custom actions (ours) that wrote none of its
// lines; every other such run is the package's hang. why says which.
HangVerdict JudgeHang(const std::vector<std::string> &alive, const std::string &log,
                      const std::vector<std::string> &custom_actions, std::string *why);

// The last lines of an installer log, for a message.
std::string LogTail(const std::string &log);
