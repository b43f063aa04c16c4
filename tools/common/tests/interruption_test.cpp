// The one cleanup on an interruption, natively: a child process makes new files beside a file
// through the programs' one writer, says so on a pipe and waits; the signal that then ends it
// leaves the file as it was and no new file beside it. A new file already placed stays.
#include "tools/common/interruption.h"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/common/scratch_folder.h"
#include "tools/common/owners.h"
#include "tools/common/replacing_file.h"

namespace {

struct Row {
  const char *name;
  int signal_number;
  bool handled;    // the child called HandleInterruptions
  int copies;      // new files made and left unplaced
  bool placed;     // and one more, placed before the signal
  const char *listing;  // what the folder then holds, PID in place of the child's id
  const char *content;  // of allwords
};

// Makes the row's files in the child and waits there for the signal; never returns.
[[noreturn]] void Child(const Row &row, const std::string &path, int ready) {
  if (row.handled) HandleInterruptions();
  ReplacingFile copies[2];
  for (int i = 0; i < row.copies; ++i) {
    if (!copies[i].Create(path) ||
        !copies[i].Write(reinterpret_cast<const unsigned char *>("new\n"), 4)) {
      _exit(10);
    }
  }
  ReplacingFile placed;
  if (row.placed && (!placed.Create(path) ||
                     !placed.Write(reinterpret_cast<const unsigned char *>("placed\n"), 7) ||
                     !placed.Commit())) {
    _exit(11);
  }
  if (write(ready, "r", 1) != 1) _exit(12);
  for (;;) pause();
}

TEST(Interruption, RemovesTheNewFilesItHoldsAndNothingElse) {
  const Row rows[] = {
      {"SIGINT, one copy", SIGINT, true, 1, false, "allwords", "old\n"},
      {"SIGTERM, two copies at once", SIGTERM, true, 2, false, "allwords", "old\n"},
      {"SIGHUP, a copy already placed and one not", SIGHUP, true, 1, true, "allwords", "placed\n"},
      // Without the handler the copy is left, for the next run's sweep.
      {"not handled", SIGTERM, false, 1, false, "allwords allwords.PID-0.new", "old\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Scratch scratch("interruption");
    ASSERT_TRUE(scratch.made());
    const std::string path = scratch / "allwords";
    WriteFile(path, "old\n");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0) << strerror(errno);
    UniqueFd ready_read(ends[0]), ready_write(ends[1]);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << strerror(errno);
    if (child == 0) Child(row, path, ready_write.get());
    ready_write.reset();
    char said = 0;
    const bool ready = read(ready_read.get(), &said, 1) == 1;
    kill(child, row.signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(ready) << "the child ended before its files were made, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), row.signal_number) << "the program ends as the signal ends it";
    std::string listing = row.listing;
    const size_t pid = listing.find("PID");
    if (pid != std::string::npos) listing.replace(pid, 3, std::to_string(child));
    EXPECT_EQ(scratch.Listing(), listing);
    EXPECT_EQ(ReadFile(path), row.content);
  }
}

}  // namespace
