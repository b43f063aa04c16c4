#include "tools/hashes/build_hashes.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "hashes/store/store_format.h"
#include "tools/common/command_words.h"
#include "tools/common/counts.h"
#include "tools/common/text_out.h"
#include "tools/hashes/hash_files.h"
#include "tools/hashes/hash_text.h"
#include "tools/hashes/progress.h"
#include "tools/lint/list_file.h"
#include "tools/lint/progress.h"

const char kBuildHashesUsage[] = "build-hashes OUT FILE... [--words FILE]...";
const char kBuildHashesSummary[] =
    "builds the breached-password store OUT from NT-hash text and word lists";
const char kBuildHashesHelp[] =
    "Each FILE holds NT hashes as text, one a line (32 hex digits, optionally :COUNT); each\n"
    "--words FILE holds passwords, one a line, hashed as a user would type them. Repeated hashes\n"
    "are dropped; a malformed line is skipped, counted, and the first five of each file shown.\n"
    "OUT is written beside itself and renamed into place once complete; a build that fails or\n"
    "is interrupted leaves the old OUT.\n"
    "Exit status: 0 built, 1 not built (an input unreadable or OUT not written: OUT as it was),\n"
    LEXSIEVE_USAGE_STATUS_LINE ".\n";

namespace {

const size_t kReadChunk = 4 << 20;
const unsigned kShownPerFile = 5;  // malformed lines shown with their numbers, per file

struct Input {
  std::string path;
  LineReader::Kind kind;
};

// Summed over all inputs, for the store's header and the closing report; the count that limits the
// shown lines is the sink's own, per file.
struct Totals {
  uint64_t hash_lines = 0, word_lines = 0, malformed = 0;
};

// Each line's hash into the sorter; the first malformed lines of the file on standard output.
class SortingSink : public LineSink {
 public:
  // Keeps references, so the sorter, input, totals and progress must outlive the sink.
  SortingSink(HashSorter &sorter, const Input &input, Totals &totals, Progress &progress)
      : sorter_(sorter), input_(input), totals_(totals), progress_(progress) {}
  void Hash(const HashEntry &hash) override {
    if (failed_) return;  // the rest of the chunk is not sorted: the build has failed
    // The file's kind decides which count grows. The line is counted before Add, so a line whose
    // Add fails is counted too.
    ++(input_.kind == LineReader::Kind::kHashes ? totals_.hash_lines : totals_.word_lines);
    if (!sorter_.Add(hash)) failed_ = true;
  }
  void Bad(uint64_t line, Malformed why) override {
    ++totals_.malformed;
    // Counting goes on past the limit: with seven malformed lines five are shown, and
    // RunBuildHashes then reports seven in all.
    if (++malformed_ <= kShownPerFile) {
      progress_.Clear();  // the line goes where the progress line was
      PrintUtf8(stdout, "%s:%llu: skipped: %s\n", input_.path.c_str(),
                static_cast<unsigned long long>(line), MalformedText(why));
    }
  }
  bool failed_ = false;
  uint64_t malformed_ = 0;

 private:
  HashSorter &sorter_;
  const Input &input_;
  Totals &totals_;
  Progress &progress_;
};

bool ParseArguments(const std::vector<std::string> &arguments, std::string *out,
                    std::vector<Input> *inputs, std::string *error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &argument = arguments[i];
    if (IsOption(argument, "words")) {
      if (i + 1 == arguments.size()) {
        *error = "--words wants a file";
        return false;
      }
      inputs->push_back({arguments[++i], LineReader::Kind::kWords});
    } else if (LooksLikeOption(argument)) {
      *error = "unknown option " + argument;
      return false;
    } else if (out->empty()) {
      *out = argument;
    } else {
      inputs->push_back({argument, LineReader::Kind::kHashes});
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
uint64_t InputsTime(const std::vector<std::unique_ptr<InputFile>> &files) {
  // A fixed time from the environment keeps the files' own times out of the store's header. A
  // value with anything after its digits is ignored and the files decide.
  const char *epoch = getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch >= '0' && *epoch <= '9') {
    char *end = nullptr;
    const unsigned long long value = strtoull(epoch, &end, 10);
    if (*end == 0) return value;
  }
  // Starting at zero keeps the result from going negative, which the cast to unsigned would turn
  // into a huge time.
  int64_t newest = 0;
  for (const auto &file : files) newest = std::max(newest, file->modified());
  return uint64_t(newest);
}

}  // namespace

int RunBuildHashes(const std::string &program, const std::vector<std::string> &arguments) {
  std::string out, error;
  std::vector<Input> inputs;
  size_t memory = 0;
  if (!ParseArguments(arguments, &out, &inputs, &error) || !SortMemory(&memory, &error)) {
    PrintUtf8(stderr, "%s: %s\nusage: %s\n", program.c_str(), error.c_str(),
              ("lexsieve " + std::string(kBuildHashesUsage)).c_str());
    return kBuildUsageError;
  }
  auto refuse = [&](const std::string &why) {
    PrintUtf8(stderr, "%s: %s; %s not written\n", program.c_str(), why.c_str(), out.c_str());
    return kNotBuilt;
  };
  const double start = MonotonicSeconds();
  HandleInterruptions();

  // Every input opened before anything is written, and none of them OUT.
  FileIdentity out_identity;
  const bool out_exists = IdentityOf(out, &out_identity);
  std::vector<std::unique_ptr<InputFile>> files;
  uint64_t total_bytes = 0;
  for (const Input &input : inputs) {
    FileIdentity identity;
    if (out_exists && IdentityOf(input.path, &identity) && identity == out_identity) {
      return refuse(input.path + " is OUT itself: give the store another name");
    }
    files.emplace_back(new InputFile);
    if (!files.back()->Open(input.path)) {
      return refuse("cannot read " + input.path + ": " + files.back()->error());
    }
    total_bytes += files.back()->size();
  }
  const uint64_t inputs_time = InputsTime(files);

  Progress progress(program, StandardErrorIsTerminal());
  FileScratchSpace scratch(out);
  HashSorter sorter(memory, scratch);
  Totals totals;
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kReadChunk]);
  uint64_t read_bytes = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    SortingSink sink(sorter, inputs[i], totals, progress);
    LineReader reader(inputs[i].kind, sink);
    for (;;) {
      size_t count = 0;
      if (!files[i]->Read(chunk.get(), kReadChunk, &count)) {
        progress.Clear();
        return refuse("cannot read " + inputs[i].path + ": " + files[i]->error());
      }
      if (count == 0) break;
      reader.Add(chunk.get(), count);
      if (sink.failed_) {
        progress.Clear();
        return refuse(sorter.error());
      }
      read_bytes += count;
      progress.Reading(read_bytes, total_bytes);
    }
    reader.Finish();
    if (sink.failed_) {
      progress.Clear();
      return refuse(sorter.error());
    }
    files[i].reset();
    if (sink.malformed_ > kShownPerFile) {
      PrintUtf8(stdout, "%s: %s malformed lines skipped in all, the first %u shown\n",
                inputs[i].path.c_str(), Grouped(sink.malformed_).c_str(), kShownPerFile);
    }
  }
  if (sorter.added() == 0) {
    progress.Clear();
    return refuse("no hash in the inputs: every line was malformed, or the files are empty");
  }
  progress.Sorting();
  if (!sorter.Finish()) {
    progress.Clear();
    return refuse(sorter.error());
  }

  NewStoreFile store;
  if (!store.Create(out)) {
    progress.Clear();
    return refuse("cannot create a new file beside it: " + store.error());
  }
  const StoreInputs header_inputs = {inputs_time, uint32_t(inputs.size()), totals.hash_lines,
                                     totals.word_lines, totals.malformed};
  StoreSummary summary;
  const uint64_t added = sorter.added();
  const bool built = BuildStore(
      sorter, header_inputs, store,
      [&](int pass, uint64_t done, uint64_t unique) { progress.Writing(pass, done, unique, added); },
      &summary, &error);
  progress.Clear();
  if (!built) return refuse(error);
  if (!store.Commit()) return refuse("cannot put the new store in place: " + store.error());

  PrintUtf8(stdout, "built %s: %s entries (the self-check password's hash among them), %s bytes\n",
            out.c_str(), Grouped(summary.entries).c_str(),
            Grouped(StoreEntriesOffset(summary.index_bits) +
                           summary.entries * kStoreHashSize)
                .c_str());
  PrintUtf8(stdout, "read %s: %s, %s; %s dropped, %s skipped\n",
            Counted(inputs.size(), "file", "files").c_str(),
            Counted(totals.hash_lines, "hash line", "hash lines").c_str(),
            Counted(totals.word_lines, "word line", "word lines").c_str(),
            Counted(summary.duplicates, "duplicate", "duplicates").c_str(),
            Counted(totals.malformed, "malformed line", "malformed lines").c_str());
  PrintUtf8(stdout, "self-check password %s\n", summary.self_check.c_str());
  PrintUtf8(stdout, "entries sha256 %s\n", HexDigest(summary.digest).c_str());
  PrintUtf8(stdout, "took %.1f s\n", MonotonicSeconds() - start);
  return kBuilt;
}
