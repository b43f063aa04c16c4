// What update-list and update-hashes share: each puts a file the administrator names in place of
// a file of the system directory (allwords, allhashes) so that every screening call sees the
// whole old file or the whole new one. The frame runs their steps in one order, each verb's own
// parts (UpdateVerb) plugged in where they differ:
//
//   the command line, read by the verb's parts; one it cannot take prints its usage  -> 64
//   the 32-bit program on 64-bit Windows refused, before anything is touched         -> 1
//   Prepare: what the verb does before the system directory (update-list --fix)
//   the copies that stopped runs left beside the file, removed
//   Check: the file opened and checked; refused, or unchanged when it is the file
//     in place or holds what the copy would                                          -> 1, 0
//   the copy created beside the file                                                 -> 2
//   Copy: the file written into it and checked as it is read, so that what is
//     checked is what is copied                                                      -> 1, 2
//   the copy flushed and closed                                                      -> 2
//   CheckCopy: the closed copy, where the verb checks it (update-list maps it)       -> 1
//   the rename over the file, "replaced", how long it waited, the digest             -> 0, 2
//
// The exit statuses: 0 replaced or unchanged, 1 refused (nothing changed), 2 failed (the file in
// place is unchanged), 64 a command line that cannot be used.
#pragma once

#include <string>

#include "tools/common/replacing_file.h"
#include "tools/lexsieve/verbs.h"

const int kReplaced = 0;  // or unchanged
const int kRefused = 1;
const int kFailed = 2;
// What a step of the verb's own returns to go on to the next step; any other value ends the run
// with that exit status, the step having said why.
const int kGoOn = -1;

// How a verb is named in what it prints.
struct UpdateNames {
  const char *verb;    // "update-list", after "lexsieve: "
  const char *what;    // the file replaced: "the list", as in "the list in place is unchanged"
  const char *digest;  // the label of the digest's line: "sha256", "entries sha256"
};

// What a step may end the run with. Messages name the file as the step shows it: the path given,
// or what update-list --fix puts in place, "the fixed copy of FILE".
class UpdateFrame {
 public:
  UpdateFrame(const UpdateNames &names, const std::string &file, const std::string &target)
      : names_(names), file_(file), target_(target) {}

  // The file as the command line named it, and the file it replaces; both UTF-8.
  const std::string &file() const { return file_; }
  const std::string &target() const { return target_; }

  // "lexsieve: VERB: SHOWN: WHY; nothing changed" on standard error; 1.
  int Refuse(const std::string &shown, const std::string &why) const;
  // "lexsieve: VERB: WHAT, ERROR; WHAT in place is unchanged" on standard error; 2.
  int Fail(const std::string &what, unsigned long error) const;
  // The copy could not be written: Fail, naming it.
  int CannotWrite(const ReplacingFile &copy) const;
  // "unchanged TARGET: SUMMARY, WHY" and the digest's line on standard output; 0.
  int Unchanged(const std::string &summary, const std::string &why,
                const std::string &digest) const;

 private:
  UpdateNames names_;
  std::string file_;
  std::string target_;
};

// The parts of one verb that are its own.
class UpdateVerb {
 public:
  virtual ~UpdateVerb() = default;

  virtual const UpdateNames &names() const = 0;
  // The file in the system directory that the verb replaces.
  virtual std::wstring Target() const = 0;
  // Reads the command line (options into the verb's own state): the file named, or false when it
  // cannot be used, then with the usage to print.
  virtual bool TakeArguments(const Arguments &arguments, std::wstring *file) = 0;
  virtual std::string Usage() const = 0;

  // The steps, in the order the frame runs them; each returns kGoOn or the exit status.
  virtual int Prepare(const UpdateFrame &) { return kGoOn; }
  virtual int Check(const UpdateFrame &frame) = 0;
  virtual int Copy(const UpdateFrame &frame, ReplacingFile *copy) = 0;
  virtual int CheckCopy(const UpdateFrame &, const std::string & /*written*/) { return kGoOn; }

  // Of the copy placed: what follows "replaced TARGET: " (before the wait), and the digest.
  virtual std::string Summary() const = 0;
  virtual std::string Digest() const = 0;
};

// Runs the verb through the frame; its exit status.
int RunUpdate(UpdateVerb &verb, const Arguments &arguments);
