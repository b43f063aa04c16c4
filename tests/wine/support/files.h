// Whole files written and read from the test process, with its own (unpatched) file calls.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Replaces the file at path with exactly these bytes; false when it cannot be written.
bool WriteWholeFile(const std::string &path, const std::string &bytes);
// The same for a path that the ANSI code page cannot spell.
bool WriteWholeFile(const std::wstring &path, const std::string &bytes);

// Replaces the file at path with one of `size` bytes that begins with head and ends with tail,
// zeros between: a file past what a view holds, written in a moment (the file system leaves the
// gap unallocated where it can). False when it cannot be written.
bool WriteLargeFile(const std::string &path, unsigned long long size, const std::string &head,
                    const std::string &tail);

// The file's bytes, or "" when it cannot be opened.
std::string ReadWholeFile(const std::string &path);

// Which file is at path, as volume and file index ("(none)" when there is none): a rename puts
// another in its place, so a file left as it was keeps its identity.
std::string FileIdentityOf(const std::string &path);

// Moves a file that a process may have loaded out of the way, and deletes it where it can (the
// system refuses while a process has it loaded: it is then left for the throwaway prefix).
void MoveAside(const std::string &path);

// Files, and empty folders, that a test makes, removed when the object goes, last one first,
// whichever way the test ends: a failed assertion leaves nothing for the next test.
class RemovedAtEnd {
 public:
  RemovedAtEnd() = default;
  explicit RemovedAtEnd(std::initializer_list<std::string> paths);
  ~RemovedAtEnd();
  RemovedAtEnd(const RemovedAtEnd &) = delete;
  RemovedAtEnd &operator=(const RemovedAtEnd &) = delete;
  // Adds path, and gives it back.
  std::string Add(const std::string &path);
  // The same for a path that the ANSI code page cannot spell.
  const std::wstring &Add(const std::wstring &path);

 private:
  std::vector<std::wstring> paths_;
};

// Runs start, then waits until done() holds, woken by each change that the file system reports in
// folder: for a change that a program of the host makes, which wine gives no way to wait for (its
// handle of such a program can end before the program does, with no reliable exit status). False
// when start fails, or when done() still fails once no change has come for 10 s.
bool AwaitChangeIn(const std::string &folder, const std::function<bool()> &start,
                   const std::function<bool()> &done);
