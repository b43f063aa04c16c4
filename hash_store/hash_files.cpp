/*
 * Backs the sort's scratch runs and the builder's output with system files. Scratch files are
 * appended to, then read back by offset. A new store goes through Create, writes and Commit, which
 * renames it last.
 */
#include "hash_store/hash_files.h"

#include "tools/common/system_file.h"

namespace {

// Gone when closed: the system frees it however the program ends.
class SystemScratchFile : public ScratchFile {
 public:
  explicit SystemScratchFile(SystemFile file) : file_(std::move(file)) {}
  bool Append(const void *bytes, size_t length) override {
    // Appends land at size_, so two of 160 bytes sit at 0 and 160.
    const bool done = WriteAllAt(file_, size_, bytes, length, &error_);
    size_ += length;
    return done;
  }
  bool ReadAt(uint64_t offset, void *bytes, size_t length) override {
    return ReadAllAt(file_, offset, bytes, length, &error_);
  }
  const FileError &error() const override { return error_; }

 private:
  SystemFile file_;
  uint64_t size_ = 0;
  FileError error_;
};

}  // namespace

std::unique_ptr<ScratchFile> FileScratchSpace::Create() {
  std::string name;
  SystemFile file = CreateBeside(path_, NewFile::kScratch, &created_, &name, &error_);
  if (!file) return nullptr;
  return std::unique_ptr<ScratchFile>(new SystemScratchFile(std::move(file)));
}

// Returns false in every case, so "step || Failed()" both keeps the file's error and gives the
// result.
bool NewStoreFile::Failed() {
  error_ = file_.error();
  return false;
}

bool NewStoreFile::Create(const std::string &path) {
  path_ = path;
  return file_.Create(path) || Failed();
}

bool NewStoreFile::Commit() {
  // Flushing and closing come before the rename, so a failure here leaves the path untouched.
  if (!file_.Flush() || !file_.Close()) {
    file_.Discard();
    return Failed();
  }
  if (!file_.PlaceAtOnce()) {
    error_ = {file_.error().code, "cannot rename it to " + path_ + ": " + file_.error().text};
    file_.Discard();
    return false;
  }
  return true;
}
