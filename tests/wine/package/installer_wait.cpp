/*
 * Finds what msiexec started by following parent process IDs through a snapshot, ends that tree,
 * and judges why a run outlived its bound. The names of the living have to be taken before
 * EndWithEverythingItStarted: afterwards the list would be empty, and a package's hang could pass
 * for wine's refusal. JudgeHang touches no process and reads only the names and log text it is
 * handed.
 */
#include "tests/wine/package/installer_wait.h"

#include <tlhelp32.h>

#include <algorithm>

#include "package/action/log_lines.h"
#include "tools/common/owners.h"

namespace {

struct Process {
  DWORD id, parent;
  std::string name;
};

std::vector<Process> AllProcesses() {
  std::vector<Process> processes;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return processes;
  PROCESSENTRY32 entry = {};
  // Process32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more;
       more = Process32Next(snapshot.get(), &entry)) {
    processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
  }
  return processes;
}

// Descendants of process_id, parents before their children.
std::vector<Process> Descendants(DWORD process_id) {
  const std::vector<Process> all = AllProcesses();
  std::vector<Process> found;
  std::vector<DWORD> parents = {process_id};
  // Breadth first, by index because parents grows inside the loop. If 10 started 20 and 20 started
  // 30, parents becomes 10, 20, 30 and found holds 20, 30.
  for (size_t next = 0; next < parents.size(); ++next) {
    for (const Process &process : all) {
      if (process.parent != parents[next] || process.id == process_id) continue;
      // Windows reuses process IDs, so parent links can form a circle; taking each ID once makes
      // the loop end.
      if (std::find(parents.begin(), parents.end(), process.id) != parents.end()) continue;
      found.push_back(process);
      parents.push_back(process.id);
    }
  }
  return found;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A carriage return left here would hide a started action, whose line must end in a full stop.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool StartsWith(const std::string &text, const std::string &start) {
  return text.compare(0, start.size(), start) == 0;
}

// NAME of "Action start H:MM:SS: NAME.", or "" when the line is none.
std::string StartedAction(const std::string &line) {
  if (!StartsWith(line, "Action start ")) return "";
  // The last ": " is the one after the time, whose own colons have no blank behind them. In
  // "Action start 3:01:38: RecordMachine." it is at 20 of 36 characters, so 13 are taken from 22.
  const size_t colon = line.rfind(": ");
  if (colon == std::string::npos || line.back() != '.') return "";
  return line.substr(colon + 2, line.size() - colon - 3);
}

}  // namespace

std::vector<std::string> ProcessesStartedBy(DWORD process_id) {
  std::vector<std::string> names;
  for (const Process &process : Descendants(process_id)) {
    names.push_back(process.name + " (process " + std::to_string(process.id) + ")");
  }
  return names;
}

// Parents go first, so that none can start another child after its own was ended. The caller keeps
// ownership of the process handle.
void EndWithEverythingItStarted(HANDLE process, DWORD process_id) {
  for (const Process &started : Descendants(process_id)) {
    UniqueHandle handle(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, started.id));
    if (!handle) continue;
    TerminateProcess(handle.get(), 1);
    // TerminateProcess only begins the ending; the wait, which needs SYNCHRONIZE, lets it finish.
    WaitForSingleObject(handle.get(), 30000);
  }
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 30000);
}

HangVerdict JudgeHang(const std::vector<std::string> &alive, const std::string &log,
                      const std::vector<std::string> &custom_actions, std::string *why) {
  if (!alive.empty()) {
    *why = "processes that msiexec started are alive";
    return HangVerdict::kPackageHangs;
  }
  const std::vector<std::string> lines = Lines(log);
  // The number of lines stands for "none found", as no index reaches it.
  size_t last = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartedAction(lines[i]).empty()) last = i;
  }
  if (last == lines.size()) {
    *why = "the log shows no action started";
    return HangVerdict::kPackageHangs;
  }
  const std::string action = StartedAction(lines[last]);
  if (std::find(custom_actions.begin(), custom_actions.end(), action) == custom_actions.end()) {
    *why = "the last action started, " + action + ", is not one of the package's custom actions";
    return HangVerdict::kPackageHangs;
  }
  // Lines before the last start belong to earlier actions and say nothing about this one.
  for (size_t i = last + 1; i < lines.size(); ++i) {
    if (StartsWith(lines[i], kPackagePrefix) || StartsWith(lines[i], kProgramPrefix)) {
      *why = "the package's custom action " + action + " ran and wrote into the log";
      return HangVerdict::kPackageHangs;
    }
  }
  *why = "the package's custom action " + action +
         " was started and wrote nothing, and no process that msiexec started "
         "is alive: wine "
         "never started the process that hosts it";
  return HangVerdict::kHostNeverStarted;
}

// Cuts by bytes, so the first line shown may be a partial one.
std::string LogTail(const std::string &log) {
  const size_t keep = 3000;
  return "--- installer log, last part ---\n" +
         (log.size() > keep ? log.substr(log.size() - keep) : log);
}
