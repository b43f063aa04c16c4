#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/left_copies.h"
#include "tools/common/file_error.h"
#include "tools/common/owners.h"
#include "tools/common/temporary_name.h"

namespace {

// A process still runs with that id. One that may not be signalled (another user's) is taken to
// run: its copy may be in use.
bool Runs(unsigned long process) {
  if (pid_t(process) == getpid()) return true;
  return kill(pid_t(process), 0) == 0 || errno != ESRCH;
}

}  // namespace

LeftCopies RemoveLeftCopies(const std::string &replaced, const char *suffix) {
  LeftCopies copies;
  const size_t slash = replaced.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : replaced.substr(0, slash);
  const std::string base = slash == std::string::npos ? replaced : replaced.substr(slash + 1);
  const UniqueDirectory listing(opendir(directory.c_str()));
  if (!listing) return copies;
  while (const dirent *entry = readdir(listing.get())) {
    const std::string name = entry->d_name;
    unsigned long owner = 0;
    const std::string path = (directory == "/" ? "" : directory) + "/" + name;
    struct stat status;
    // The file's own letter case: natively another case is another file's name.
    if (name.compare(0, base.size(), base) != 0 ||
        !ReadTemporaryName(name, base, &owner, suffix) || owner == 0 ||
        lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || Runs(owner)) {
      continue;
    }
    if (unlink(path.c_str()) == 0) {
      copies.removed.push_back(path);
    } else {
      copies.kept.push_back(path + " (" + LastFileError().text + ")");
    }
  }
  return copies;
}
