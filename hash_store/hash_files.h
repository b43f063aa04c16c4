// The builder's files, on either platform: the inputs, read by the programs' one reader
// (tools/common/input_file.h); the scratch files of the sort, which the system removes when they
// are closed, however the program ends; and the new store, written beside OUT by the one writer
// (tools/common/replacing_file.h) and renamed into place, removed on every other way out, an
// interruption (Ctrl-C, SIGTERM, a console's close: tools/common/interruption.h) included. The
// folders' listing is in hash_files_posix.cpp and hash_files_windows.cpp.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "hash_store/hash_sort.h"
#include "hash_store/store_build.h"
#include "tools/common/input_file.h"
#include "tools/common/interruption.h"
#include "tools/common/owners.h"
#include "tools/common/replacing_file.h"

// Whether path names a folder (a link to one included).
bool IsFolder(const std::string &path);

// The names in a folder, one at a time, "." and ".." left out: natively the bytes the system
// gives, on Windows UTF-8. Only the name at hand is held, whatever the folder's size.
class FolderListing {
 public:
  FolderListing() = default;
  FolderListing(const FolderListing &) = delete;
  FolderListing &operator=(const FolderListing &) = delete;

  // false with error().
  bool Open(const std::string &path);
  // The next name; false at its end, or on a failure (error() then says why).
  bool Next(std::string *name);
  const FileError &error() const { return error_; }

 private:
#ifdef _WIN32
  UniqueSearch search_;
  bool pending_ = false;  // the entry FindFirstFileW gave, not yet handed out
  WIN32_FIND_DATAW found_;
#else
  UniqueDirectory directory_;
#endif
  FileError error_;
};

// Scratch files beside path, named path.PID-N.sort while they exist.
class FileScratchSpace : public ScratchSpace {
 public:
  explicit FileScratchSpace(const std::string &path) : path_(path) {}
  std::unique_ptr<ScratchFile> Create() override;
  const FileError &error() const override { return error_; }

 private:
  std::string path_;
  unsigned created_ = 0;
  FileError error_;
};

// The new store, beside its path until Commit renames it over the path.
class NewStoreFile : public StoreOutput {
 public:
  // Creates path.PID-N.new beside path; false with error().
  bool Create(const std::string &path);
  bool WriteAt(uint64_t offset, const void *bytes, size_t length) override {
    return file_.WriteAt(offset, bytes, length) || Failed();
  }
  bool SetSize(uint64_t size) override { return file_.SetSize(size) || Failed(); }
  // Flushes, closes and renames the file to path, at once; false with error(), the new file
  // removed and path as it was.
  bool Commit();
  const FileError &error() const override { return error_; }

 private:
  bool Failed();  // takes the file's error
  ReplacingFile file_;
  std::string path_;
  FileError error_;
};
