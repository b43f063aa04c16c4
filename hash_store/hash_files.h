// The builder's files, on either platform (hash_files_posix.cpp, hash_files_windows.cpp): the
// inputs, read from start to end; the scratch files of the sort, which the system removes when
// they are closed, however the program ends; and the new store, written beside OUT and renamed
// into place, removed on every other way out, an interruption (Ctrl-C, SIGTERM, a console's
// close) included.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "hash_store/hash_sort.h"
#include "hash_store/store_build.h"

#ifdef _WIN32
#include "tools/common/owners.h"
#endif

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  // Opens a regular file for reading (a pipe or a device is refused: its size is unknown); false
  // with error().
  bool Open(const std::string &path);
  uint64_t size() const { return size_; }
  // The time of its last change, in Unix seconds.
  int64_t modified() const { return modified_; }
  // Reads on from where the last read stopped; count 0 at the end. false, with error(), when it
  // cannot be read or the file is found shorter or longer than at the open.
  bool Read(unsigned char *bytes, size_t length, size_t *count);
  const std::string &error() const { return error_; }

 private:
#ifdef _WIN32
  UniqueFile file_;
#else
  int descriptor_ = -1;
#endif
  uint64_t size_ = 0;
  uint64_t read_ = 0;
  int64_t modified_ = 0;
  std::string error_;
};

// Whether path names a folder (a link to one included).
bool IsFolder(const std::string &path);

// The names in a folder, one at a time, "." and ".." left out: natively the bytes the system
// gives, on Windows UTF-8. Only the name at hand is held, whatever the folder's size.
class FolderListing {
 public:
  FolderListing() = default;
  ~FolderListing();
  FolderListing(const FolderListing &) = delete;
  FolderListing &operator=(const FolderListing &) = delete;

  // false with error().
  bool Open(const std::string &path);
  // The next name; false at its end, or on a failure (error() then says why).
  bool Next(std::string *name);
  const std::string &error() const { return error_; }

 private:
#ifdef _WIN32
  HANDLE search_ = INVALID_HANDLE_VALUE;
  bool pending_ = false;  // the entry FindFirstFileW gave, not yet handed out
  WIN32_FIND_DATAW found_;
#else
  void *directory_ = nullptr;  // a DIR
#endif
  std::string error_;
};

// Scratch files beside path, named path.PID-N.sort while they exist.
class FileScratchSpace : public ScratchSpace {
 public:
  explicit FileScratchSpace(const std::string &path) : path_(path) {}
  std::unique_ptr<ScratchFile> Create() override;
  const std::string &error() const override { return error_; }

 private:
  std::string path_;
  unsigned created_ = 0;
  std::string error_;
};

class NewStoreFile : public StoreOutput {
 public:
  NewStoreFile() = default;
  ~NewStoreFile() override;  // discards what is not committed
  NewStoreFile(const NewStoreFile &) = delete;
  NewStoreFile &operator=(const NewStoreFile &) = delete;

  // Creates path.PID-N.new beside path; false with error().
  bool Create(const std::string &path);
  bool WriteAt(uint64_t offset, const void *bytes, size_t length) override;
  bool SetSize(uint64_t size) override;
  // Flushes, closes and renames the file to path; false with error(), the new file removed and
  // path as it was.
  bool Commit();
  const std::string &error() const override { return error_; }

 private:
  void Discard();
#ifdef _WIN32
  UniqueFile file_;
#else
  int descriptor_ = -1;
#endif
  std::string path_, temporary_;
  std::string error_;
};

// Called once before any file is written: from then on an interruption removes the new store's
// file, and natively a write past a file-size limit fails (EFBIG) rather than ending the program.
void HandleInterruptions();
