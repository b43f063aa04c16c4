#include "tools/lexsieve/build_hashes_verb.h"

#include <stdio.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "hash_store/hash_files.h"
#include "hash_store/hash_text.h"
#include "hash_store/range_folder.h"
#include "hash_store/store_format.h"
#include "hash_store/store_meter.h"
#include "tools/common/command_words.h"
#include "tools/common/counts.h"
#include "tools/common/left_copies.h"
#include "tools/common/progress_meter.h"
#include "tools/common/text_out.h"
#include "tools/word_list/bytes_source.h"
#include "tools/word_list/list_file.h"
#include "tools/word_list/utf16_text.h"
#include "tools/lexsieve/verbs.h"

const char kBuildHashesUsage[] = "build-hashes OUT INPUT... [--words FILE]... [--min-count N]";
const char kBuildHashesSummary[] =
    "builds the breached-password store OUT from NT-hash text and word lists";
const char kBuildHashesHelp[] =
    "Each INPUT is a file of NT hashes as text, one a line (32 hex digits, optionally :COUNT),\n"
    "or a range folder as the corpus's downloader writes it in its folder mode (00000.txt to\n"
    "FFFFF.txt, all of them, each line the other 27 hex digits and :COUNT); each --words FILE\n"
    "holds passwords, one a line, hashed as a user would type them. Repeated hashes are dropped,\n"
    "lines with a count of 0 too; a malformed line is skipped, counted, and the first five of\n"
    "each input shown. The SHA-1 edition, a file mostly malformed, NT-hash text given to --words\n"
    "and UTF-16 text are refused. --min-count N keeps only the hashes seen at least N times (a\n"
    "line without a count counts 1; words are always kept).\n"
    "OUT is written beside itself and renamed into place once complete; a build that fails or\n"
    "is interrupted leaves the old OUT.\n"
    "Exit status: 0 built, 1 not built (an input unreadable or refused, or OUT not written: OUT\n"
    "as it was),\n"
    LEXSIEVE_USAGE_STATUS_LINE ".\n";

namespace {

const size_t kReadChunk = 4 << 20;
const unsigned kShownPerInput = 5;  // malformed lines shown with their numbers, per input
const unsigned kNamedPerFile = 5;   // and named in the refusal of a file mostly malformed

enum class InputKind { kHashes, kWords, kRangeFolder };

struct Input {
  std::string path;
  InputKind kind;
};

struct Totals {
  uint64_t hash_lines = 0, word_lines = 0, malformed = 0, padding = 0, below_minimum = 0;
  int64_t newest = 0;  // the newest input's time of change
};

LineReader::Kind ReaderKind(InputKind kind) {
  return kind == InputKind::kWords    ? LineReader::Kind::kWords
         : kind == InputKind::kHashes ? LineReader::Kind::kHashes
                                      : LineReader::Kind::kRange;
}

// The lines of one input, file by file (a range folder's files in order): the hashes kept go to
// the sorter, a range folder's as the sorted run they are; count-0 padding, counts under the
// minimum and malformed lines are counted, and the first malformed lines kept to be shown. An
// input that is not what its place on the command line says is refused, with error() set and the
// rest of it ignored: the SHA-1 edition, a file mostly malformed, NT-hash text given as words, a
// range file out of order.
class InputLines : public LineSink {
 public:
  InputLines(const Input &input, uint64_t minimum, HashSorter &sorter, Totals &totals)
      : input_(input), minimum_(minimum), sorter_(sorter), totals_(totals) {}

  void StartFile(const std::string &path, const LineReader &reader) {
    path_ = path;
    reader_ = &reader;
    file_good_ = file_bad_ = 0;
    first_bad_.clear();
    have_last_ = false;
  }

  void Hash(const HashEntry &hash, uint64_t count) override {
    if (failed()) return;
    ++file_good_;
    if (input_.kind == InputKind::kWords) {
      ++totals_.word_lines;
      Keep(hash);
      return;
    }
    if (count == 0) {  // the range API's padding: no hash anyone used
      ++totals_.padding;
      return;
    }
    ++totals_.hash_lines;
    if (input_.kind == InputKind::kRangeFolder) {
      if (have_last_ && !(last_ < hash)) {
        error_ = path_ + ":" + std::to_string(reader_->lines()) +
                 ": not above the line before it: a range file holds its hashes in ascending "
                 "order, as the downloader writes them; fetch the folder again";
        return;
      }
      last_ = hash;
      have_last_ = true;
    }
    if (count < minimum_) {
      ++totals_.below_minimum;
      return;
    }
    Keep(hash);
  }

  void Bad(uint64_t line, Malformed why) override {
    if (failed()) return;
    if (why == Malformed::kSha1) {
      error_ = input_.path +
               " holds SHA-1 hashes (the corpus's SHA-1 edition): the store needs its NTLM edition";
      return;
    }
    if (why == Malformed::kOtherRange) {
      error_ = path_ + ":" + std::to_string(line) + ": " + MalformedText(why) +
               ": the folder's files are not the downloader's; fetch the folder again";
      return;
    }
    ++totals_.malformed;
    ++file_bad_;
    if (first_bad_.size() < kNamedPerFile) first_bad_.push_back(line);
    if (++malformed_ <= kShownPerInput) {
      shown_.push_back(path_ + ":" + std::to_string(line) + ": skipped: " + MalformedText(why));
    }
  }

  // After a file's last line: whether it is refused as a whole.
  void EndFile() {
    if (failed()) return;
    if (input_.kind == InputKind::kWords) {
      if (reader_->hash_like_lines() * 2 > reader_->lines()) {
        error_ = input_.path + " looks like NT-hash text: name it without --words";
      }
      return;
    }
    if (file_bad_ <= file_good_) return;
    std::string lines;
    for (uint64_t line : first_bad_) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    error_ = path_ + ": " + Grouped(file_bad_) + " of its " +
             Counted(file_bad_ + file_good_, "line", "lines") +
             " are no NT-hash lines (32 hex digits, optionally :COUNT; the first: " +
             (first_bad_.size() > 1 ? "lines " : "line ") +
             lines + "): it is not the corpus's NTLM edition";
  }

  // After the input: its first malformed lines, and how many there were.
  void ShowSkipped() const {
    for (const std::string &line : shown_) PrintUtf8(stdout, "%s\n", line.c_str());
    if (malformed_ > kShownPerInput) {
      PrintUtf8(stdout, "%s: %s malformed lines skipped in all, the first %s shown\n",
                input_.path.c_str(), Grouped(malformed_).c_str(), Grouped(kShownPerInput).c_str());
    }
  }

  bool failed() const { return !error_.empty(); }
  const std::string &error() const { return error_; }

 private:
  void Keep(const HashEntry &hash) {
    const bool kept = input_.kind == InputKind::kRangeFolder ? sorter_.AddSorted(hash)
                                                              : sorter_.Add(hash);
    if (!kept) error_ = sorter_.error();
  }

  const Input &input_;
  const uint64_t minimum_;
  HashSorter &sorter_;
  Totals &totals_;
  std::string path_;
  const LineReader *reader_ = nullptr;
  uint64_t file_good_ = 0, file_bad_ = 0;
  std::vector<uint64_t> first_bad_;
  HashEntry last_ = {};
  bool have_last_ = false;
  uint64_t malformed_ = 0;
  std::vector<std::string> shown_;
  std::string error_;
};

std::string Utf16Refusal(const std::string &path, Utf16Order order) {
  return path + " is " + Utf16Name(order) +
         " text: save it as UTF-8 and name that copy (in PowerShell: Get-Content " + path +
         " | Set-Content -Encoding UTF8 COPY; on Linux: iconv -f UTF-16 -t UTF-8 " + path +
         " > COPY)";
}

// Reads one open file through reader to its end; false with error.
bool ReadLines(InputFile &file, const std::string &path, LineReader &reader, InputLines &lines,
               unsigned char *chunk, bool check_utf16, const std::function<void(size_t)> &read,
               std::string *error) {
  for (bool first = true;; first = false) {
    size_t count = 0;
    if (!file.Read(chunk, kReadChunk, &count)) {
      *error = "cannot read " + path + ": " + file.error().text;
      return false;
    }
    if (count == 0) break;
    if (first && check_utf16) {
      BytesSource source(chunk, count);
      const Utf16Text utf16 = DetectUtf16(source);
      if (utf16.order != Utf16Order::kNone) {
        *error = Utf16Refusal(path, utf16.order);
        return false;
      }
    }
    reader.Add(chunk, count);
    if (lines.failed()) break;
    read(count);
  }
  if (!lines.failed()) reader.Finish();
  if (!lines.failed()) lines.EndFile();
  if (lines.failed()) *error = lines.error();
  return !lines.failed();
}

bool ParseArguments(const std::vector<std::string> &arguments, std::string *out,
                    std::vector<Input> *inputs, uint64_t *minimum, std::string *error) {
  bool minimum_given = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &argument = arguments[i];
    if (IsOption(argument, "words")) {
      if (i + 1 == arguments.size()) {
        *error = "--words wants a file";
        return false;
      }
      inputs->push_back({arguments[++i], InputKind::kWords});
    } else if (IsOption(argument, "min-count")) {
      const std::string value = i + 1 < arguments.size() ? arguments[++i] : "";
      char *end = nullptr;
      errno = 0;
      const unsigned long long number = strtoull(value.c_str(), &end, 10);
      if (minimum_given || value.empty() || value[0] < '0' || value[0] > '9' || *end != 0 ||
          errno != 0 || number == 0) {
        *error = minimum_given ? "--min-count is given twice"
                               : "--min-count wants a count from 1 to 18446744073709551615";
        return false;
      }
      *minimum = number;
      minimum_given = true;
    } else if (LooksLikeOption(argument)) {
      *error = "unknown option " + argument;
      return false;
    } else if (out->empty()) {
      *out = argument;
    } else {
      inputs->push_back({argument, IsFolder(argument) ? InputKind::kRangeFolder
                                                      : InputKind::kHashes});
    }
  }
  if (out->empty() || inputs->empty()) {
    *error = out->empty() ? "no OUT given" : "no input given";
    return false;
  }
  return true;
}

// LEXSIEVE_HASHES_MEMORY, when set: a number of bytes, at least the sorter's minimum.
bool SortMemory(size_t *memory, std::string *error) {
  *memory = kDefaultSortMemory;
  const char *setting = getenv("LEXSIEVE_HASHES_MEMORY");
  if (setting == nullptr) return true;
  char *end = nullptr;
  const unsigned long long value = strtoull(setting, &end, 10);
  if (*setting < '0' || *setting > '9' || *end != 0 || value < HashSorter::kMinimumMemory ||
      value > kDefaultSortMemory) {
    *error = "LEXSIEVE_HASHES_MEMORY wants a number of bytes from " +
             Grouped(HashSorter::kMinimumMemory) + " to " + Grouped(kDefaultSortMemory);
    return false;
  }
  *memory = size_t(value);
  return true;
}

// SOURCE_DATE_EPOCH when it is a number, else the newest input's time of change.
uint64_t InputsTime(int64_t newest) {
  const char *epoch = getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch >= '0' && *epoch <= '9') {
    char *end = nullptr;
    const unsigned long long value = strtoull(epoch, &end, 10);
    if (*end == 0) return value;
  }
  return uint64_t(newest);
}

// The folder that holds path.
std::string FolderOf(const std::string &path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("\\/");
#else
  const size_t slash = path.find_last_of('/');
#endif
  return slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The copies that killed builds to the same OUT left beside it: removed, and said so.
void RemoveCopiesLeft(const std::string &program, const std::string &out) {
  for (const char *suffix : {kNewFileSuffix, kScratchFileSuffix}) {
    const LeftCopies left = RemoveLeftCopies(out, suffix);
    for (const std::string &path : left.removed) {
      PrintUtf8(stdout, "removed %s, left by a build-hashes that did not finish\n", path.c_str());
    }
    for (const std::string &path : left.kept) {
      PrintUtf8(stderr,
                "%s: warning: cannot remove %s, left by a build-hashes that did not finish; "
                "delete it by hand\n",
                program.c_str(), path.c_str());
    }
  }
}

}  // namespace

int RunBuildHashes(const std::string &program, const std::vector<std::string> &arguments,
                   uint32_t range_files) {
  std::string out, error;
  std::vector<Input> inputs;
  size_t memory = 0;
  uint64_t minimum = 1;
  if (!ParseArguments(arguments, &out, &inputs, &minimum, &error) ||
      !SortMemory(&memory, &error)) {
    PrintUtf8(stderr, "%s: %s\nusage: %s\n", program.c_str(), error.c_str(),
              ("lexsieve " + std::string(kBuildHashesUsage)).c_str());
    return kBuildUsageError;
  }
  auto refuse = [&](const std::string &why) {
    PrintUtf8(stderr, "%s: %s; %s not written\n", program.c_str(), why.c_str(), out.c_str());
    return kNotBuilt;
  };
  const uint64_t start = MonotonicMilliseconds();
  HandleInterruptions();
  RemoveCopiesLeft(program, out);

  // Every input opened (each folder listed) before anything is written, and none of them OUT.
  FileIdentity out_identity, out_folder;
  const bool out_exists = IdentityOf(out, &out_identity);
  const bool out_folder_known = IdentityOf(FolderOf(out), &out_folder);
  std::vector<std::unique_ptr<InputFile>> files;
  std::vector<std::unique_ptr<RangeFolder>> folders;
  uint64_t total_bytes = 0;
  uint64_t folder_files = 0;
  size_t folders_given = 0;
  Totals totals;
  for (const Input &input : inputs) {
    FileIdentity identity;
    const bool known = IdentityOf(input.path, &identity);
    files.emplace_back();
    folders.emplace_back();
    if (input.kind == InputKind::kRangeFolder) {
      if (out_folder_known && known && identity == out_folder) {
        return refuse("OUT is in the range folder " + input.path +
                      ": give the store a place outside it");
      }
      folders.back().reset(new RangeFolder(input.path, range_files));
      if (!folders.back()->List()) return refuse(folders.back()->error());
      folder_files += folders.back()->files();
      ++folders_given;
      continue;
    }
    if (out_exists && known && identity == out_identity) {
      return refuse(input.path + " is OUT itself: give the store another name");
    }
    files.back().reset(new InputFile);
    if (!files.back()->Open(input.path)) {
      return refuse("cannot read " + input.path + ": " + files.back()->error().text);
    }
    total_bytes += files.back()->size();
    totals.newest = std::max(totals.newest, files.back()->modified());
  }

  StoreMeter progress(program);
  FileScratchSpace scratch(out);
  HashSorter sorter(memory, scratch);
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kReadChunk]);
  uint64_t read_bytes = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input &input = inputs[i];
    InputLines lines(input, minimum, sorter, totals);
    LineReader reader(ReaderKind(input.kind), lines);
    if (input.kind != InputKind::kRangeFolder) {
      lines.StartFile(input.path, reader);
      const bool read = ReadLines(
          *files[i], input.path, reader, lines, chunk.get(), true,
          [&](size_t count) { progress.Reading(read_bytes += count, total_bytes); }, &error);
      if (!read) {
        progress.Clear();
        return refuse(error);
      }
      files[i].reset();
      progress.Clear();
      lines.ShowSkipped();
      continue;
    }
    // The range files in order, each after the one before: their hashes a sorted run. An empty
    // file where others hold lines is a download that did not finish.
    const RangeFolder &folder = *folders[i];
    std::string first_empty;
    bool any_lines = false;
    if (!sorter.StartSortedRun()) return refuse(sorter.error());
    for (uint32_t range = 0; range < folder.files(); ++range) {
      const std::string path = folder.FilePath(range);
      InputFile file;
      if (!file.Open(path)) {
        progress.Clear();
        return refuse("cannot read " + path + ": " + file.error().text);
      }
      totals.newest = std::max(totals.newest, file.modified());
      if (file.size() == 0 && first_empty.empty()) first_empty = path;
      any_lines |= file.size() > 0;
      if (any_lines && !first_empty.empty()) {
        progress.Clear();
        return refuse(first_empty + " is empty, and other range files are not: its download " +
                      "did not finish; fetch the folder again");
      }
      reader.StartRange(range);
      lines.StartFile(path, reader);
      if (!ReadLines(file, path, reader, lines, chunk.get(), false, [](size_t) {}, &error)) {
        progress.Clear();
        return refuse(error);
      }
      progress.ReadingRanges(range + 1, folder.files(), sorter.added());
    }
    if (!sorter.EndSortedRun()) return refuse(sorter.error());
    progress.Clear();
    lines.ShowSkipped();
  }
  if (sorter.added() == 0) {
    progress.Clear();
    return refuse(totals.below_minimum > 0
                      ? "no hash in the inputs with a count of at least " + Grouped(minimum)
                      : "no hash in the inputs: every line was malformed, or the files are empty");
  }
  progress.Sorting();
  if (!sorter.Finish()) {
    progress.Clear();
    return refuse(sorter.error());
  }

  NewStoreFile store;
  if (!store.Create(out)) {
    progress.Clear();
    return refuse("cannot create a new file beside it: " + store.error().text);
  }
  StoreInputs header_inputs = {InputsTime(totals.newest), uint32_t(inputs.size()), totals.hash_lines,
                               totals.word_lines, totals.malformed};
  header_inputs.minimum_count = minimum;
  header_inputs.below_minimum = totals.below_minimum;
  StoreSummary summary;
  const uint64_t added = sorter.added();
  const bool built = BuildStore(
      sorter, header_inputs, store,
      [&](int pass, uint64_t done, uint64_t unique) { progress.Writing(pass, done, unique, added); },
      &summary, &error);
  progress.Clear();
  if (!built) return refuse(error);
  if (!store.Commit()) return refuse("cannot put the new store in place: " + store.error().text);

  PrintUtf8(stdout, "built %s: %s entries (the self-check password's hash among them), %s bytes\n",
            out.c_str(), Grouped(summary.entries).c_str(),
            Grouped(StoreFileSize(summary.index_bits, summary.entries)).c_str());
  const size_t plain_files = inputs.size() - folders_given;
  std::string read = folders_given == 0 ? "" : folders_given == 1 ? "1 range folder (" : Grouped(folders_given) + " range folders (";
  if (folders_given > 0) read += Counted(folder_files, "file", "files") + ")";
  if (folders_given > 0 && plain_files > 0) read += " and ";
  if (plain_files > 0) read += Counted(plain_files, "file", "files");
  PrintUtf8(stdout, "read %s: %s, %s; %s dropped, %s skipped\n", read.c_str(),
            Counted(totals.hash_lines, "hash line", "hash lines").c_str(),
            Counted(totals.word_lines, "word line", "word lines").c_str(),
            Counted(summary.duplicates, "duplicate", "duplicates").c_str(),
            Counted(totals.malformed, "malformed line", "malformed lines").c_str());
  if (totals.padding > 0) {
    PrintUtf8(stdout, "%s with a count of 0 (the range files' padding) dropped\n",
              Counted(totals.padding, "line", "lines").c_str());
  }
  if (minimum > 1) {
    PrintUtf8(stdout, "minimum count %s: %s below it dropped\n", Grouped(minimum).c_str(),
              Counted(totals.below_minimum, "hash", "hashes").c_str());
  }
  PrintUtf8(stdout, "self-check password %s\n", summary.self_check.c_str());
  PrintUtf8(stdout, "entries sha256 %s\n", HexDigest(summary.digest).c_str());
  PrintUtf8(stdout, "took %.1f s\n", double(MonotonicMilliseconds() - start) / 1000);
  return kBuilt;
}

int RunBuildHashesVerb(const Arguments &arguments) {
  return RunBuildHashes("lexsieve build-hashes", Utf8Arguments(arguments));
}
