// Stands in for msiexec in the tests of the installer's bound: takes msiexec's options, writes the
// log it is given (/i LOG-SOURCE) as the /l*v log, with /child starts a copy of itself that waits,
// sets the event /started names, and never ends.
#include <windows.h>

#include <string>

namespace {

std::string Argument(int argc, char **argv, const std::string &option) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (option == argv[i]) return argv[i + 1];
  }
  return "";
}

bool Copy(const std::string &from, const std::string &to) {
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "/wait") Sleep(INFINITE);
  if (!Copy(Argument(argc, argv, "/i"), Argument(argc, argv, "/l*v"))) return 2;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "/child") continue;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = "\"" + std::string(self) + "\" /wait";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child)) {
      return 3;
    }
  }
  HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, Argument(argc, argv, "/started").c_str());
  if (started == nullptr || !SetEvent(started)) return 4;
  Sleep(INFINITE);
}
