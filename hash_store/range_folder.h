// A folder of the corpus in its range layout, as the corpus's downloader writes it in its folder
// mode: kRangeFiles files, 00000.txt to FFFFF.txt, each named by the first 5 hex digits of the
// hashes it holds (hash_text.h reads their lines). The builder takes such a folder whole or not
// at all: a file missing, or one that is no range file, and the corpus would be another than the
// administrator thinks.
//
// The listing holds no name: a bit for each range seen, and the letter case of its name, so
// memory stays about 1 MiB whatever the folder holds.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "hash_store/hash_text.h"

// The range a file's name stands for: five hex digits and ".txt", in either letter case, as
// Windows matches names. spelling records the name's letter case, for RangeFileName.
bool RangeOfName(const std::string &name, uint32_t *range, uint8_t *spelling);
// The name of range's file, spelt as recorded.
std::string RangeFileName(uint32_t range, uint8_t spelling);

class RangeFolder {
 public:
  // files: the ranges the folder holds, 00000 on: kRangeFiles, fewer only in the tests.
  explicit RangeFolder(const std::string &path, uint32_t files = kRangeFiles);

  // Lists the folder: true when it holds the file of each range and nothing else; else false
  // with error() naming the first file missing, or the first that is no range file, and how many
  // there are.
  bool List();
  uint32_t files() const { return files_; }
  const std::string &path() const { return path_; }
  // The path of range's file, as the folder spells its name.
  std::string FilePath(uint32_t range) const;
  const std::string &error() const { return error_; }

 private:
  std::string path_;
  uint32_t files_;
  std::vector<uint8_t> seen_;      // a bit per range
  std::vector<uint8_t> spelling_;  // per range
  std::string error_;
};

// A name from a folder as a message shows it: control characters as '?', so that no byte of a
// name can move the terminal's cursor or hide the rest of the message.
std::string ShownName(const std::string &name);
