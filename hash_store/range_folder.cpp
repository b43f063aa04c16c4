/*
 * Checks that a directory holds exactly one file per range and turns ranges into file names and
 * back. List parses each name it meets, sets that range's bit and keeps the name's letter case in
 * one byte. FilePath rebuilds the name from that byte, so its paths match the disk only after List
 * has succeeded. Names that do not belong are reported ahead of missing ranges.
 */
#include "hash_store/range_folder.h"

#include "tools/common/counts.h"
#include "hash_store/hash_files.h"

namespace {

const char kExtension[] = ".txt";
// sizeof counts the closing zero of the string, hence the - 1: 5 digits and 4 characters make 9.
const size_t kNameLength = kRangeNameDigits + sizeof kExtension - 1;

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

// spelling: bit i (0 to 4) a digit written as a small letter, bits 5 to 7 the extension's letters
// written as capitals; 0 is the downloader's own spelling, "0A3F2.txt".
bool RangeOfName(const std::string &name, uint32_t *range, uint8_t *spelling) {
  // The exact length is checked first, so the fixed positions read below all exist.
  if (name.size() != kNameLength || name[kRangeNameDigits] != '.') return false;
  uint32_t value = 0;
  uint8_t cases = 0;
  for (size_t i = 0; i < kRangeNameDigits; ++i) {
    const int digit = HexValue(name[i]);
    if (digit < 0) return false;
    value = value << 4 | uint32_t(digit);
    // HexValue has already refused anything but hex digits, and in ASCII the small letters lie
    // above both '9' and 'F', so this test finds just a to f. "0a3f2.Txt" sets bits 1 and 3 here
    // and bit 5 below: spelling 42.
    if (name[i] >= 'a') cases |= uint8_t(1u << i);
  }
  for (size_t i = 0; i < 3; ++i) {
    const char letter = name[kRangeNameDigits + 1 + i], small = kExtension[1 + i];
    if (letter == small - 'a' + 'A') {
      cases |= uint8_t(1u << (5 + i));
    } else if (letter != small) {
      return false;
    }
  }
  *range = value;
  *spelling = cases;
  return true;
}

std::string RangeFileName(uint32_t range, uint8_t spelling) {
  static const char kDigits[] = "0123456789ABCDEF";
  // The fill character is the dot itself: the loops overwrite every position but the one after the
  // digits.
  std::string name(kNameLength, '.');
  for (size_t i = 0; i < kRangeNameDigits; ++i) {
    char digit = kDigits[(range >> (4 * (kRangeNameDigits - 1 - i))) & 15];
    // A spelling bit set for a decimal digit changes nothing.
    if ((spelling >> i & 1) && digit >= 'A') digit = char(digit - 'A' + 'a');
    name[i] = digit;
  }
  for (size_t i = 0; i < 3; ++i) {
    const char small = kExtension[1 + i];
    name[kRangeNameDigits + 1 + i] = (spelling >> (5 + i) & 1) ? char(small - 'a' + 'A') : small;
  }
  return name;
}

std::string ShownName(const std::string &name) {
  std::string shown = name;
  for (char &character : shown) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the letters
    // of a UTF-8 name would turn into '?'.
    if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F) character = '?';
  }
  return shown;
}

// The bits are rounded up to whole bytes: 10 files need 2.
RangeFolder::RangeFolder(const std::string &path, uint32_t files)
    : path_(path), files_(files), seen_((files + 7) / 8), spelling_(files) {}

std::string RangeFolder::FilePath(uint32_t range) const {
  const bool separated = !path_.empty() && (path_.back() == '/' || path_.back() == kSeparator);
  return path_ + (separated ? "" : std::string(1, kSeparator)) +
         RangeFileName(range, spelling_[range]);
}

bool RangeFolder::List() {
  FolderListing listing;
  if (!listing.Open(path_)) {
    error_ = "cannot list " + path_ + ": " + listing.error().text;
    return false;
  }
  // The names that are no range file of this folder, and the first of them; a second name of
  // one range (another letter case, where the file system tells them apart) is one.
  uint64_t foreign = 0;
  std::string first_foreign;
  std::string name;
  while (listing.Next(&name)) {
    uint32_t range = 0;
    uint8_t spelling = 0;
    // The range is compared with files_ before it indexes the vectors below; a well-formed name
    // past the end counts as foreign.
    const bool named = RangeOfName(name, &range, &spelling) && range < files_;
    if (named && !(seen_[range / 8] >> (range % 8) & 1)) {
      seen_[range / 8] = uint8_t(seen_[range / 8] | 1u << (range % 8));
      spelling_[range] = spelling;
      continue;
    }
    if (foreign++ == 0) {
      first_foreign = named ? ShownName(name) + " (a second file for range " +
                                  RangeFileName(range, 0).substr(0, kRangeNameDigits) + ", beside " +
                                  RangeFileName(range, spelling_[range]) + ")"
                            : ShownName(name);
    }
  }
  // Next returns false at the end and on a failure alike; unless the error is looked at here, a
  // listing cut short would be reported as missing files.
  if (!listing.error().text.empty()) {
    error_ = "cannot list " + path_ + ": " + listing.error().text;
    return false;
  }
  if (foreign > 0) {
    error_ = path_ + " holds " + Counted(foreign, "file", "files") +
             " that a range folder does not, the first " + first_foreign +
             ": a range folder holds only the files 00000.txt to " +
             RangeFileName(files_ - 1, 0) + " (move the others out)";
    return false;
  }
  uint32_t missing = 0, first_missing = 0;
  for (uint32_t range = 0; range < files_; ++range) {
    if (seen_[range / 8] >> (range % 8) & 1) continue;
    if (missing++ == 0) first_missing = range;
  }
  if (missing == 0) return true;
  error_ = path_ + " lacks " + Grouped(missing) + " of the " + Grouped(files_) +
           " range files, the first " + RangeFileName(first_missing, 0) +
           ": fetch the folder again with the corpus's downloader in its folder mode";
  return false;
}
