// update-hashes [--audit] STORE: puts a new breached-password store in place so that every
// screening call sees either the whole old store or the whole new one. STORE is checked whole as
// it is copied beside allhashes in the system directory (what is checked is what is copied), the
// copy flushed and closed, and then renamed over allhashes in one step. The copy placed is
// enforcing, or with --audit audit-only: its header's mode and checksum are rewritten, its entries
// and their digest are STORE's. A STORE that is allhashes itself, or whose copy would hold the
// bytes allhashes holds, changes nothing.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "hash_store/hash_files.h"
#include "hash_store/store_check.h"
#include "hash_store/store_header.h"
#include "hash_store/store_meter.h"
#include "hash_store/store_mode.h"
#include "tools/common/command_words.h"
#include "tools/common/counts.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/build_hashes_verb.h"
#include "tools/lexsieve/update_frame.h"
#include "tools/lexsieve/verbs.h"
#include "tools/word_list/list_file.h"

namespace {

const UpdateNames kNames = {"update-hashes", "the store", "entries sha256"};

const DWORD kCopyChunk = 1 << 20;

// The header's fields of the file as the copy placed would hold them, and the mode it has;
// false, with what to refuse, when the header cannot be used.
bool PlacedHeader(ListFile &view, uint32_t mode, std::vector<unsigned char> *fields,
                  uint32_t *own_mode, std::string *problem) {
  uint64_t size = 0;
  view.Size(&size);
  StoreHeaderFields header;
  if (!ReadStoreHeaderFields(view, size, &header)) {
    *problem = "cannot read: " + view.error().text;
    return false;
  }
  if (!header.usable()) {
    *problem = header.problem();
    if (header.check != kHeaderOldFormat) {
      *problem += " (build it again with lexsieve build-hashes, or copy it again)";
    }
    return false;
  }
  *own_mode = header.layout.mode;
  fields->assign(header.bytes, header.bytes + kStoreHeaderFieldsSize);
  SetStoreMode(fields->data(), mode);
  return true;
}

// The summary that follows "replaced PATH: " and "unchanged PATH: ".
std::string StoreSummary(uint64_t entries, uint64_t bytes, uint32_t mode) {
  return Counted(entries, "entry", "entries") + ", " + Counted(bytes, "byte", "bytes") + ", " +
         StoreModeName(mode);
}

class StoreUpdate : public UpdateVerb {
 public:
  const UpdateNames &names() const override { return kNames; }
  std::wstring Target() const override { return system_paths::HashStore(); }

  // An empty STORE names no file: a command line that cannot be used, as a missing one is.
  bool TakeArguments(const Arguments &arguments, std::wstring *file) override {
    for (const std::wstring &argument : arguments) {
      if (IsOption(argument, "audit") && mode_ == kStoreModeEnforce) {
        mode_ = kStoreModeAudit;
      } else if (argument.empty() || LooksLikeOption(argument) || !file->empty()) {
        return false;
      } else {
        *file = argument;
      }
    }
    return !file->empty();
  }

  std::string Usage() const override {
    return "usage: lexsieve update-hashes STORE\n"
           "   or: lexsieve update-hashes --audit STORE\n";
  }

  // Read with writers shut out, checked as it is copied; closed before the rename, which a file
  // held open (allhashes itself, under another name) would keep from replacing allhashes.
  int Check(const UpdateFrame &frame) override {
    const std::string &file = frame.file();
    source_.reset(new InputFile);
    if (!source_->Open(file)) return frame.Refuse(file, "cannot open: " + source_->error().text);
    size_ = source_->size();
    ListFile view;
    if (!view.Open(file)) return frame.Refuse(file, "cannot open: " + view.error().text);
    uint32_t own_mode = kStoreModeEnforce;
    std::string problem;
    if (!PlacedHeader(view, mode_, &placed_, &own_mode, &problem)) {
      return frame.Refuse(file, problem);
    }
    // allhashes itself, or a copy that would hold what allhashes holds: nothing changes, and
    // nothing is copied.
    if (NamesTheSameFile(view, frame.target())) {
      if (own_mode == mode_) {
        return Unchanged(frame, file + " is this store under another name");
      }
      return kGoOn;
    }
    StoreChecker checker(size_);
    const bool same = HoldsTheSameBytes(
        view, frame.target(), [&](uint64_t offset, unsigned char *bytes, size_t count) {
          if (!checker.Add(bytes, count)) return false;
          OverlayStoreMode(placed_.data(), offset, bytes, count);
          return true;
        });
    if (!same) return kGoOn;
    if (!checker.Finish()) return RefuseDamaged(frame, checker);
    return Unchanged(frame, own_mode == mode_
                                ? "the same bytes as " + file
                                : std::string("the bytes of ") + file + " in this mode");
  }

  int Copy(const UpdateFrame &frame, ReplacingFile *copy) override {
    StoreChecker checker(size_);
    StoreMeter progress("lexsieve update-hashes");
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kCopyChunk]);
    for (;;) {
      size_t count = 0;
      if (!source_->Read(buffer.get(), kCopyChunk, &count)) {
        progress.Clear();
        return frame.Refuse(frame.file(), "cannot read: " + source_->error().text);
      }
      if (count == 0) break;
      if (!checker.Add(buffer.get(), count)) {
        progress.Clear();
        return RefuseDamaged(frame, checker);
      }
      // What is checked is STORE's header; what is written, the header in the mode asked for.
      OverlayStoreMode(placed_.data(), copied_, buffer.get(), count);
      if (!copy->Write(buffer.get(), count)) {
        progress.Clear();
        return frame.CannotWrite(*copy);
      }
      copied_ += count;
      progress.Copying(copied_, size_);
    }
    progress.Clear();
    source_.reset();
    if (!checker.Finish()) return RefuseDamaged(frame, checker);
    entries_ = checker.entries();
    digest_ = HexDigest(checker.digest());
    return kGoOn;
  }

  std::string Summary() const override { return StoreSummary(entries_, copied_, mode_); }
  std::string Digest() const override { return digest_; }

 private:
  int RefuseDamaged(const UpdateFrame &frame, const StoreChecker &checker) const {
    if (checker.old_format()) return frame.Refuse(frame.file(), checker.problem());
    return frame.Refuse(frame.file(), checker.problem() +
                                          " (build it again with lexsieve build-hashes, or copy "
                                          "it again)");
  }

  // The line and the digest of a store left as it was, from the header as it would be placed.
  int Unchanged(const UpdateFrame &frame, const std::string &why) const {
    Sha256::Digest digest;
    memcpy(digest.data(), placed_.data() + kFieldEntriesDigest, digest.size());
    const std::string summary = StoreSummary(LoadStoreU64(placed_.data() + kFieldEntryCount), size_,
                                             LoadStoreU32(placed_.data() + kFieldMode));
    return frame.Unchanged(summary, why, HexDigest(digest));
  }

  uint32_t mode_ = kStoreModeEnforce;
  std::unique_ptr<InputFile> source_;
  uint64_t size_ = 0;
  std::vector<unsigned char> placed_;  // the header's fields as the copy placed holds them
  uint64_t copied_ = 0;
  uint64_t entries_ = 0;
  std::string digest_;
};

}  // namespace

int RunUpdateHashes(const Arguments &arguments) {
  StoreUpdate update;
  return RunUpdate(update, arguments);
}

// What update-hashes --help adds to the verb table's usage and summary.
const char kUpdateHashesHelp[] =
    "Checks the breached-password store STORE whole as it copies it beside allhashes in the\n"
    "system directory, then renames the copy over allhashes in one step. Prints the digest of\n"
    "its entries. The copy placed enforces: LexsieveHashes.dll refuses the passwords whose\n"
    "hashes it holds. With --audit it is audit-only: the module accepts them and logs each it\n"
    "would have refused (the store's header says so; its entries and their digest are STORE's).\n"
    "A STORE that is allhashes itself, or whose copy would hold what allhashes holds, changes\n"
    "nothing: \"unchanged\", with the digest.\n"
    "Exit status: 0 replaced or unchanged, 1 refused (nothing changed), 2 failed (the old store\n"
    "is intact), " LEXSIEVE_USAGE_STATUS_LINE ".\n";
