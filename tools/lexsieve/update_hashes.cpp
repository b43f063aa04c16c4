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

#include "hash_store/store_mode.h"
#include "hash_store/store_problem.h"
#include "tools/common/command_words.h"
#include "tools/common/counts.h"
#include "tools/common/left_copies.h"
#include "tools/common/replacing_file.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/build_hashes_verb.h"
#include "hash_store/hash_files.h"
#include "hash_store/progress.h"
#include "hash_store/store_check.h"
#include "tools/lexsieve/rename_wait.h"
#include "tools/lexsieve/verbs.h"
#include "tools/word_list/list_file.h"

namespace {

const int kReplaced = 0;  // or unchanged
const int kRefused = 1;
const int kFailed = 2;

const DWORD kCopyChunk = 1 << 20;

int Refuse(const std::string &file, const std::string &why) {
  PrintUtf8(stderr, "lexsieve: update-hashes: %s: %s; nothing changed\n", file.c_str(),
          why.c_str());
  return kRefused;
}

int RefuseDamaged(const std::string &file, const StoreChecker &checker) {
  if (checker.old_format()) return Refuse(file, checker.problem());
  return Refuse(file,
                checker.problem() + " (build it again with lexsieve build-hashes, or copy it again)");
}

// Copies that killed runs left beside the store, taken away (they may hold gigabytes each).
void RemoveLeftovers(const std::string &store) {
  const LeftCopies left = RemoveLeftCopies(store);
  for (const std::string &path : left.removed) {
    PrintUtf8(stdout, "removed %s, left by an update-hashes that did not finish\n", path.c_str());
  }
  for (const std::string &path : left.kept) {
    PrintUtf8(stderr,
            "lexsieve: update-hashes: warning: cannot remove %s, left by an update-hashes "
            "that did not finish; delete it by hand\n",
            path.c_str());
  }
}

int Fail(const std::string &what, DWORD error) {
  PrintUtf8(stderr, "lexsieve: update-hashes: %s, %s; the store in place is unchanged\n",
            what.c_str(), Utf8OfAnsi(ErrorText(error)).c_str());
  return kFailed;
}

// The summary that follows "replaced PATH: " and "unchanged PATH: ".
std::string Summary(uint64_t entries, uint64_t bytes, uint32_t mode) {
  return Counted(entries, "entry", "entries") + ", " + Counted(bytes, "byte", "bytes") + ", " +
         StoreModeName(mode);
}

// The line and the digest of a store left as it was.
int Unchanged(const std::string &store, const unsigned char *fields, uint64_t bytes,
              const std::string &why) {
  Sha256::Digest digest;
  memcpy(digest.data(), fields + kFieldEntriesDigest, digest.size());
  PrintUtf8(stdout, "unchanged %s: %s, %s\n", store.c_str(),
            Summary(LoadStoreU64(fields + kFieldEntryCount), bytes,
                    LoadStoreU32(fields + kFieldMode))
                .c_str(),
            why.c_str());
  PrintUtf8(stdout, "entries sha256 %s\n", HexDigest(digest).c_str());
  return kReplaced;
}

struct Request {
  bool usable = false;
  uint32_t mode = kStoreModeEnforce;
  std::wstring file;
};

// An empty STORE names no file: a command line that cannot be used, as a missing one is.
Request ParseArguments(const Arguments &arguments) {
  Request request;
  for (const std::wstring &argument : arguments) {
    if (IsOption(argument, "audit") && request.mode == kStoreModeEnforce) {
      request.mode = kStoreModeAudit;
    } else if (argument.empty() || LooksLikeOption(argument) || !request.file.empty()) {
      return Request();
    } else {
      request.file = argument;
    }
  }
  request.usable = !request.file.empty();
  return request;
}

// The header's fields of the file as the copy placed would hold them, and the mode it has;
// false, with what to refuse, when the header cannot be used.
bool PlacedHeader(ListFile &view, uint32_t mode, std::vector<unsigned char> *fields,
                  uint32_t *own_mode, std::string *problem) {
  uint64_t size = 0;
  view.Size(&size);
  fields->assign(kStoreHeaderFieldsSize, 0);
  size_t got = 0;
  if (!view.ReadAt(0, fields->data(), fields->size(), &got)) {
    *problem = "cannot read: " + view.error();
    return false;
  }
  StoreLayout layout = {};
  const StoreHeaderCheck check = CheckStoreHeader(fields->data(), uint32_t(got), size, layout);
  if (check != kHeaderUsable) {
    *problem = StoreHeaderProblem(check, fields->data(), uint32_t(got), size);
    if (check != kHeaderOldFormat) {
      *problem += " (build it again with lexsieve build-hashes, or copy it again)";
    }
    return false;
  }
  *own_mode = layout.mode;
  SetStoreMode(fields->data(), mode);
  return true;
}

}  // namespace

int RunUpdateHashes(const Arguments &arguments) {
  const Request request = ParseArguments(arguments);
  if (!request.usable) {
    PrintUtf8(stderr,
              "usage: lexsieve update-hashes STORE\n"
              "   or: lexsieve update-hashes --audit STORE\n");
    return kUsageError;
  }
  const std::string file = Utf8Path(request.file);
  if (RunsUnderWow64()) {
    return Refuse(file, kWow64Refusal);
  }
  const std::string store = Utf8Of(system_paths::HashStore());  // as the paths given, UTF-8
  RemoveLeftovers(store);

  // Read with writers shut out, checked as it is copied; closed before the rename, which a file
  // held open (allhashes itself, under another name) would keep from replacing allhashes.
  std::unique_ptr<InputFile> source(new InputFile);
  if (!source->Open(file)) return Refuse(file, "cannot open: " + source->error());
  const uint64_t size = source->size();
  std::vector<unsigned char> placed;
  {
    ListFile view;
    if (!view.Open(file)) return Refuse(file, "cannot open: " + view.error());
    uint32_t own_mode = kStoreModeEnforce;
    std::string problem;
    if (!PlacedHeader(view, request.mode, &placed, &own_mode, &problem)) {
      return Refuse(file, problem);
    }
    // allhashes itself, or a copy that would hold what allhashes holds: nothing changes, and
    // nothing is copied.
    if (NamesTheSameFile(view, store)) {
      if (own_mode == request.mode) {
        return Unchanged(store, placed.data(), size, file + " is this store under another name");
      }
    } else {
      StoreChecker checker(size);
      const bool same =
          HoldsTheSameBytes(view, store, [&](uint64_t offset, unsigned char *bytes, size_t count) {
            if (!checker.Add(bytes, count)) return false;
            OverlayStoreMode(placed.data(), offset, bytes, count);
            return true;
          });
      if (same) {
        if (!checker.Finish()) return RefuseDamaged(file, checker);
        return Unchanged(store, placed.data(), size,
                         own_mode == request.mode
                             ? "the same bytes as " + file
                             : std::string("the bytes of ") + file + " in this mode");
      }
    }
  }

  StoreChecker checker(size);
  Progress progress("lexsieve update-hashes", StandardErrorIsTerminal());
  ReplacingFile copy;
  if (!copy.Create(store)) {
    return Fail("cannot create a new file in " + Utf8Of(system_paths::Directory()), copy.code());
  }
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kCopyChunk]);
  uint64_t copied = 0;
  for (;;) {
    size_t count = 0;
    if (!source->Read(buffer.get(), kCopyChunk, &count)) {
      progress.Clear();
      return Refuse(file, "cannot read: " + source->error());
    }
    if (count == 0) break;
    if (!checker.Add(buffer.get(), count)) {
      progress.Clear();
      return RefuseDamaged(file, checker);
    }
    // What is checked is STORE's header; what is written, the header in the mode asked for.
    OverlayStoreMode(placed.data(), copied, buffer.get(), count);
    if (!copy.Write(buffer.get(), count)) {
      progress.Clear();
      return Fail("cannot write " + copy.temporary(), copy.code());
    }
    copied += count;
    progress.Copying(copied, size);
  }
  progress.Clear();
  source.reset();
  if (!checker.Finish()) return RefuseDamaged(file, checker);
  if (!copy.Flush()) return Fail("cannot flush " + copy.temporary(), copy.code());
  if (!copy.Close()) return Fail("cannot close " + copy.temporary(), copy.code());

  RenameWait waited;
  if (!PlaceCopy(&copy, "update-hashes", store, "the store", &waited)) return kFailed;
  PrintUtf8(stdout, "replaced %s: %s; %s\n", store.c_str(),
            Summary(checker.entries(), copied, request.mode).c_str(),
            WaitInWords(waited, "the store").c_str());
  PrintUtf8(stdout, "entries sha256 %s\n", HexDigest(checker.digest()).c_str());
  return kReplaced;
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
