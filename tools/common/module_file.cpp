#include "tools/common/module_file.h"

#include <algorithm>
#include <vector>

namespace {

// Bounds that no Lexsieve module comes near; they keep every loop and every mapping small.
const uint32_t kMaxSections = 96;                   // the loader's own limit
const uint64_t kMaxImageSize = uint64_t(64) << 20;  // SizeOfImage
const uint32_t kMaxNameLength = 512;                // an export, import or library name
const uint32_t kMaxImportedLibraries = 256;
const uint32_t kMaxThunks = 65536;  // in all imported libraries
const uint32_t kMaxVersionDepth = 8;

// Resource type and name identifiers, and the language of the modules' message tables.
const uint32_t kTypeMessageTable = 11;
const uint32_t kTypeVersion = 16;
const uint32_t kResourceName = 1;
const uint32_t kMessageLanguage = 0x0409;

// How each of the two modules is known: its version resource's language, the string table in
// it, and the names that table gives.
struct VersionIdentity {
  uint32_t language;
  const char16_t *table;
  const char16_t *internal_name;
  const char16_t *product_name;
  ModuleKind module;
};
const VersionIdentity kIdentities[] = {
    {0x0419, u"041904b0", u"Lexsieve", u"Verbwarden", ModuleKind::kWordList},
    {0x0409, u"040904b0", u"LexsieveHashes", u"Lexsieve", ModuleKind::kHashes},
};

const uint32_t kScnExecute = 0x20000000;
const uint32_t kScnRead = 0x40000000;

// The data directories, by index, that a Lexsieve module may have; the loader acts on the
// others (thread-local storage callbacks, load configuration, delay-loaded and bound imports,
// a runtime header) before any check of the dry run could see what they do.
enum DirectoryIndex : uint32_t {
  kExports = 0,
  kImports = 1,
  kResources = 2,
  kExceptions = 3,
  kSecurity = 4,  // a file offset, not an address: the signature
  kRelocations = 5,
  kDebug = 6,
  kImportAddresses = 12,
};
// What a directory of the others is, by index; null for those a Lexsieve module may have.
const char *ForeignDirectory(uint32_t index) {
  switch (index) {
    case 7: return "an architecture directory";
    case 8: return "a global pointer";
    case 9: return "thread-local storage";
    case 10: return "a load configuration";
    case 11: return "bound imports";
    case 13: return "delay-loaded imports";
    case 14: return "a runtime header";
    case 15: return "a reserved directory";
    default: return nullptr;
  }
}

struct Section {
  uint32_t address;     // relative virtual address
  uint32_t mapped;      // bytes it takes in the image
  uint32_t raw_offset;  // where its file data starts
  uint32_t raw_size;    // bytes of file data
  uint32_t characteristics;
};

uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

bool PowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Why a check failed: the first finding ends the reading.
struct Finding {
  ModuleFileVerdict verdict;
  std::string reason;
};

class ModuleReader {
 public:
  ModuleReader(const unsigned char *bytes, size_t size) : bytes_(bytes), size_(size) {}

  ModuleFileFacts Read();

 private:
  // The file's bytes, each access checked.
  bool InFile(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  uint16_t U16(uint64_t offset) const { return uint16_t(bytes_[offset] | bytes_[offset + 1] << 8); }
  uint32_t U32(uint64_t offset) const {
    return uint32_t(U16(offset)) | uint32_t(U16(offset + 2)) << 16;
  }
  uint64_t U64(uint64_t offset) const {
    return uint64_t(U32(offset)) | uint64_t(U32(offset + 4)) << 32;
  }

  bool Fail(ModuleFileVerdict verdict, const std::string &reason) {
    if (!finding_.reason.empty()) return false;
    finding_ = {verdict, reason};
    return false;
  }
  bool Damaged(const std::string &reason) { return Fail(ModuleFileVerdict::kDamaged, reason); }

  // The file offset of length bytes at rva, when they lie in the file data of one section.
  bool Locate(uint64_t rva, uint64_t length, uint64_t *offset, const Section **in = nullptr) const;
  // The zero-terminated string at rva, ending inside its section's file data.
  bool StringAt(uint32_t rva, std::string *text) const;

  bool ReadHeaders();
  bool ReadSections(uint64_t table, uint16_t count);
  bool CheckEntryPoint();
  bool HoldsLexsieveEntryRoutine() const;
  bool CheckDirectories();
  bool ReadRelocations();
  bool ReadExceptions();
  // Whether rva starts a function of the exception table; true without one (x86).
  bool StartsFunction(uint32_t rva) const {
    return function_starts_.empty() ||
           std::binary_search(function_starts_.begin(), function_starts_.end(), rva);
  }
  bool ReadExports();
  bool ReadImports();
  bool ReadResources();
  bool ReadResourceDirectory(uint32_t offset, int level, uint32_t type, uint32_t name);
  bool ReadResourceData(uint32_t offset, uint32_t type, uint32_t name, uint32_t language);
  bool ReadVersionBlock();
  bool ReadVersionNode(uint64_t at, uint64_t end, uint32_t depth, const std::u16string &path);
  bool ReadMessageTable();

  const unsigned char *bytes_;
  const size_t size_;
  Finding finding_{ModuleFileVerdict::kLexsieve, ""};
  ModuleFileFacts facts_;

  bool pe32_plus_ = false;
  uint16_t characteristics_ = 0;
  uint32_t entry_point_ = 0;
  uint32_t section_alignment_ = 0;
  uint32_t file_alignment_ = 0;
  uint32_t image_size_ = 0;
  uint64_t image_base_ = 0;
  std::vector<uint32_t> function_starts_;  // from the exception table, sorted
  uint32_t headers_size_ = 0;
  uint32_t directory_count_ = 0;
  uint64_t directories_ = 0;  // file offset of the data directories
  std::vector<Section> sections_;

  struct Directory {
    uint32_t address = 0;
    uint32_t size = 0;
  };
  Directory DirectoryAt(uint32_t index) const {
    Directory directory;
    if (index < directory_count_) {
      directory.address = U32(directories_ + index * 8);
      directory.size = U32(directories_ + index * 8 + 4);
    }
    return directory;
  }

  Directory resources_;
  // Lexsieve's two resources, where the resource walk found them.
  Directory version_, messages_;
  bool have_version_ = false, have_messages_ = false, have_filter_ = false;
  const VersionIdentity *identity_ = nullptr;  // whose language the version resource has
  // The exports the LSA calls besides PasswordFilter, which the breached-password module has.
  bool have_initialize_ = false, have_change_notify_ = false;
  uint32_t seen_events_ = 0;  // bit n: event n has a text
  // Entries read so far: a tree or table whose parts share their bytes is read no longer than
  // one whose parts do not.
  uint64_t resource_entries_ = 0;
  uint64_t thunks_ = 0;
  std::u16string internal_name_, product_name_, file_version_;
  std::string fixed_version_;
};

bool ModuleReader::Locate(uint64_t rva, uint64_t length, uint64_t *offset,
                          const Section **in) const {
  for (const Section &section : sections_) {
    if (rva < section.address || rva - section.address >= section.mapped) continue;
    const uint64_t into = rva - section.address;
    // The part of the section that the file backs; past it the loader supplies zeros.
    const uint64_t backed = section.raw_size < section.mapped ? section.raw_size : section.mapped;
    if (into > backed || length > backed - into) return false;
    *offset = section.raw_offset + into;
    if (in != nullptr) *in = &section;
    return true;
  }
  return false;
}

bool ModuleReader::StringAt(uint32_t rva, std::string *text) const {
  uint64_t offset = 0;
  const Section *section = nullptr;
  if (rva == 0 || !Locate(rva, 1, &offset, &section)) return false;
  const uint64_t end = section->raw_offset +
                       (section->raw_size < section->mapped ? section->raw_size : section->mapped);
  text->clear();
  for (uint64_t at = offset; at < end; ++at) {
    if (bytes_[at] == 0) return true;
    if (text->size() == kMaxNameLength) return false;
    text->push_back(char(bytes_[at]));
  }
  return false;
}

bool ModuleReader::ReadHeaders() {
  if (!InFile(0, 64) || U16(0) != 0x5A4D) {
    return Fail(ModuleFileVerdict::kNotAnImage, "not a Windows module at all");
  }
  const uint32_t nt = U32(0x3C);
  if (nt < 4 || !InFile(nt, 24) || U32(nt) != 0x00004550) {
    return Fail(ModuleFileVerdict::kNotAnImage, "not a Windows module at all");
  }
  facts_.machine = U16(nt + 4);
  const uint16_t section_count = U16(nt + 6);
  const uint16_t optional_size = U16(nt + 20);
  characteristics_ = U16(nt + 22);
  const uint64_t optional = nt + 24;
  if (!InFile(optional, 2)) return Damaged("its optional header lies outside the file");
  const uint16_t magic = U16(optional);
  if (magic != 0x10B && magic != 0x20B) return Damaged("its optional header is of no known kind");
  pe32_plus_ = magic == 0x20B;
  if ((facts_.machine == kMachineX86 && pe32_plus_) ||
      ((facts_.machine == kMachineX64 || facts_.machine == kMachineArm64) && !pe32_plus_)) {
    return Damaged("its optional header does not suit its machine");
  }
  // The fixed part of the optional header, before its data directories.
  const uint32_t fixed = pe32_plus_ ? 112 : 96;
  if (optional_size < fixed || !InFile(optional, optional_size)) {
    return Damaged("its optional header lies outside the file");
  }
  entry_point_ = U32(optional + 16);
  section_alignment_ = U32(optional + 32);
  file_alignment_ = U32(optional + 36);
  image_size_ = U32(optional + 56);
  image_base_ = pe32_plus_ ? U64(optional + 24) : U32(optional + 28);
  headers_size_ = U32(optional + 60);
  directory_count_ = U32(optional + fixed - 4);
  directories_ = optional + fixed;
  if (directory_count_ > 16 || fixed + uint64_t(directory_count_) * 8 > optional_size) {
    return Damaged("its data directories do not fit its optional header");
  }
  if ((characteristics_ & 0x0002) == 0) return Damaged("its header marks it as not runnable");
  // The loader's rules: powers of two, file data aligned no coarser than sections, and an image
  // with pages smaller than 4096 bytes laid out in the file exactly as in memory.
  if (!PowerOfTwo(section_alignment_) || !PowerOfTwo(file_alignment_) ||
      file_alignment_ > section_alignment_ ||
      (section_alignment_ < 4096 ? file_alignment_ != section_alignment_
                                 : file_alignment_ < 512 || file_alignment_ > 65536)) {
    return Damaged("its section and file alignments make no sense");
  }
  // The loader maps an image at a multiple of 64 KiB.
  if (image_base_ == 0 || image_base_ % 0x10000 != 0)
    return Damaged("its image base makes no sense");
  if (section_count == 0 || section_count > kMaxSections) {
    return Damaged("its section count makes no sense");
  }
  return ReadSections(optional + optional_size, section_count);
}

bool ModuleReader::ReadSections(uint64_t table, uint16_t count) {
  const uint64_t table_end = table + uint64_t(count) * 40;
  if (!InFile(table, table_end - table) || table_end > headers_size_) {
    return Damaged("its section table runs past its headers");
  }
  if (headers_size_ > size_) return Damaged("its headers run past the end of the file");
  uint64_t next = AlignUp(headers_size_, section_alignment_);
  uint64_t raw_end = headers_size_;
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t at = table + uint64_t(i) * 40;
    Section section;
    const uint32_t virtual_size = U32(at + 8);
    section.address = U32(at + 12);
    section.raw_size = U32(at + 16);
    section.raw_offset = U32(at + 20);
    section.characteristics = U32(at + 36);
    section.mapped = virtual_size != 0 ? virtual_size : section.raw_size;
    const std::string which = "section " + std::to_string(i + 1);
    // Sections follow each other in memory without gaps or overlaps, as the loader maps them.
    if (section.address != next) return Damaged(which + " does not follow the one before it");
    if (section.mapped == 0) return Damaged(which + " is empty");
    // Each holds something the loader or the module reads.
    if ((section.characteristics & kScnRead) == 0) return Damaged(which + " cannot be read");
    if (section.raw_size != 0 &&
        (section.raw_offset % file_alignment_ != 0 ||
         !InFile(section.raw_offset, section.raw_size) || section.raw_offset < headers_size_)) {
      return Damaged(which + "'s file data lies outside the file");
    }
    // In the file, too, each section's data follows the one before.
    if (section.raw_size != 0 && section.raw_offset < raw_end) {
      return Damaged(which + "'s file data overlaps another's");
    }
    if (section.raw_size != 0) raw_end = uint64_t(section.raw_offset) + section.raw_size;
    // Code past the file data would be zeros the loader supplies.
    if ((section.characteristics & kScnExecute) != 0 && section.raw_size < virtual_size) {
      return Damaged(which + " holds code the file does not");
    }
    next = AlignUp(uint64_t(section.address) + section.mapped, section_alignment_);
    if (next > kMaxImageSize) return Damaged(which + " makes the image too large");
    sections_.push_back(section);
  }
  if (image_size_ != next) return Damaged("its image size does not match its sections");
  return true;
}

bool ModuleReader::CheckEntryPoint() {
  if (entry_point_ == 0) return true;  // a DLL without an entry routine
  uint64_t offset = 0;
  const Section *section = nullptr;
  if (!Locate(entry_point_, 1, &offset, &section) ||
      (section->characteristics & kScnExecute) == 0) {
    return Damaged("its entry point lies outside its code");
  }
  return true;
}

// Lexsieve's modules have no work on attach or detach: their entry routine returns TRUE and does
// nothing else, which the compiler writes as these bytes (on x86 the routine takes its three
// arguments off the stack). The loader runs the entry routine before anything is asked of the
// module, so an entry point anywhere else, even inside the module's own code, would run bytes
// that were never meant to start: the exception table shows function starts on x64, but x86 has
// none, and these bytes tell it on both.
bool ModuleReader::HoldsLexsieveEntryRoutine() const {
  if (entry_point_ == 0) return true;  // nothing runs at load
  static const unsigned char kX86[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00};
  static const unsigned char kX64[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};
  const unsigned char *routine = pe32_plus_ ? kX64 : kX86;
  const size_t length = pe32_plus_ ? sizeof kX64 : sizeof kX86;
  uint64_t offset = 0;
  if (!Locate(entry_point_, length, &offset)) return false;
  return std::equal(routine, routine + length, bytes_ + offset);
}

bool ModuleReader::CheckDirectories() {
  for (uint32_t index = 0; index < directory_count_; ++index) {
    const Directory directory = DirectoryAt(index);
    // The export, import and resource directories are read, and checked, on their own.
    if (index <= kResources || (directory.address == 0 && directory.size == 0)) continue;
    if (ForeignDirectory(index) != nullptr) {
      return Fail(
          ModuleFileVerdict::kNotLexsieve,
          std::string("it has ") + ForeignDirectory(index) + ", which no Lexsieve module has");
    }
    uint64_t offset = 0;
    const bool inside = index == kSecurity ? InFile(directory.address, directory.size)
                                           : Locate(directory.address, directory.size, &offset);
    if (!inside || directory.address == 0) {
      return Damaged("its data directory " + std::to_string(index) + " lies outside it");
    }
  }
  return true;
}

// Blocks of one page each: the page's address, the block's size, then 16-bit entries of a type
// and an offset in the page. Every place they name must lie in the image's file data and hold an
// address inside the image, or the image base does not belong to the code.
bool ModuleReader::ReadRelocations() {
  const Directory directory = DirectoryAt(kRelocations);
  if (directory.size == 0) return true;
  uint64_t at = 0;
  Locate(directory.address, directory.size, &at);
  const uint64_t end = at + directory.size;
  const uint32_t wanted_type = pe32_plus_ ? 10 : 3;  // 64- or 32-bit absolute address
  const uint32_t width = pe32_plus_ ? 8 : 4;
  while (at < end) {
    if (end - at < 8) return Damaged("its relocations are cut short");
    const uint32_t page = U32(at);
    const uint32_t block_size = U32(at + 4);
    if (block_size < 8 || block_size % 2 != 0 || block_size > end - at) {
      return Damaged("a block of its relocations runs past them");
    }
    for (uint64_t entry = at + 8; entry < at + block_size; entry += 2) {
      const uint16_t value = U16(entry);
      const uint32_t type = value >> 12;
      if (type == 0) continue;  // padding
      if (type != wanted_type) return Damaged("a relocation is of no known kind");
      uint64_t site = 0;
      if (!Locate(uint64_t(page) + (value & 0xFFF), width, &site)) {
        return Damaged("a relocation lies outside the image");
      }
      const uint64_t target = pe32_plus_ ? U64(site) : U32(site);
      if (target < image_base_ || target - image_base_ > image_size_) {
        return Damaged("its image base does not match the addresses in its code");
      }
    }
    at += block_size;
  }
  return true;
}

// On x64, the table the system unwinds the module's frames with: each function's start, end and
// unwind information, the code inside executable sections.
bool ModuleReader::ReadExceptions() {
  const Directory directory = DirectoryAt(kExceptions);
  if (directory.size == 0) return true;
  if (!pe32_plus_) return Fail(ModuleFileVerdict::kNotLexsieve, "it has an exception table on x86");
  if (directory.size % 12 != 0) return Damaged("its exception table is cut short");
  uint64_t at = 0;
  Locate(directory.address, directory.size, &at);
  for (uint64_t entry = at; entry < at + directory.size; entry += 12) {
    const uint32_t begin = U32(entry), end = U32(entry + 4), unwind = U32(entry + 8);
    function_starts_.push_back(begin);
    uint64_t offset = 0;
    const Section *section = nullptr;
    if (begin > end || !Locate(begin, end - begin, &offset, &section) ||
        (section->characteristics & kScnExecute) == 0 || !Locate(unwind, 4, &offset)) {
      return Damaged("its exception table names code outside its code");
    }
  }
  std::sort(function_starts_.begin(), function_starts_.end());
  // The table names where each function starts: the entry routine starts a function.
  if (entry_point_ != 0 && !StartsFunction(entry_point_)) {
    return Damaged("its entry point is not the start of a function");
  }
  return true;
}

bool ModuleReader::ReadExports() {
  const Directory directory = DirectoryAt(kExports);
  if (directory.address == 0) return true;
  uint64_t at = 0;
  if (!Locate(directory.address, 40, &at)) return Damaged("its export directory lies outside it");
  const uint32_t function_count = U32(at + 20);
  const uint32_t name_count = U32(at + 24);
  const uint32_t functions = U32(at + 28);
  const uint32_t names = U32(at + 32);
  const uint32_t ordinals = U32(at + 36);
  uint64_t functions_at = 0, names_at = 0, ordinals_at = 0;
  if (name_count > function_count ||
      (function_count != 0 && !Locate(functions, uint64_t(function_count) * 4, &functions_at)) ||
      (name_count != 0 && (!Locate(names, uint64_t(name_count) * 4, &names_at) ||
                           !Locate(ordinals, uint64_t(name_count) * 2, &ordinals_at)))) {
    return Damaged("its export tables lie outside it");
  }
  for (uint32_t i = 0; i < name_count; ++i) {
    std::string name;
    if (!StringAt(U32(names_at + uint64_t(i) * 4), &name)) {
      return Damaged("its export name " + std::to_string(i + 1) + " lies outside it");
    }
    const uint16_t index = U16(ordinals_at + uint64_t(i) * 2);
    if (index >= function_count) {
      return Damaged("its export " + std::to_string(i + 1) + " has no address");
    }
    if (name == "InitializeChangeNotify") have_initialize_ = true;
    if (name == "PasswordChangeNotify") have_change_notify_ = true;
    if (name != "PasswordFilter") continue;
    const uint32_t address = U32(functions_at + uint64_t(index) * 4);
    uint64_t code = 0;
    const Section *section = nullptr;
    // An address inside the export directory forwards the name to another module.
    if (address >= directory.address && address - directory.address < directory.size) {
      return Fail(ModuleFileVerdict::kNotLexsieve, "its PasswordFilter is another module's");
    }
    if (!Locate(address, 1, &code, &section) || (section->characteristics & kScnExecute) == 0) {
      return Damaged("its PasswordFilter export lies outside its code");
    }
    if (!StartsFunction(address)) {
      return Damaged("its PasswordFilter export is not the start of a function");
    }
    have_filter_ = true;
  }
  return true;
}

bool ModuleReader::ReadImports() {
  const Directory directory = DirectoryAt(kImports);
  if (directory.address == 0) return true;
  const uint32_t thunk_size = pe32_plus_ ? 8 : 4;
  for (uint32_t library = 0;; ++library) {
    const std::string which = "its import " + std::to_string(library + 1);
    uint64_t at = 0;
    if (library == kMaxImportedLibraries) return Damaged("its import directory never ends");
    if (!Locate(uint64_t(directory.address) + uint64_t(library) * 20, 20, &at)) {
      return Damaged("its import directory lies outside it");
    }
    const uint32_t lookup = U32(at);
    const uint32_t bound = U32(at + 4);  // time stamp: not 0 when bound ahead of loading
    const uint32_t name = U32(at + 12);
    const uint32_t slots = U32(at + 16);
    if (lookup == 0 && name == 0 && slots == 0) return true;
    std::string library_name;
    if (!StringAt(name, &library_name)) return Damaged(which + "'s library name lies outside it");
    // Without a lookup table the loader reads the names from the address table itself.
    const uint32_t names = lookup != 0 ? lookup : slots;
    if (slots == 0) return Damaged(which + " has no address table");
    for (uint32_t i = 0;; ++i) {
      if (++thunks_ > kMaxThunks) return Damaged(which + "'s lookup table never ends");
      uint64_t entry = 0, slot = 0;
      if (!Locate(uint64_t(names) + uint64_t(i) * thunk_size, thunk_size, &entry) ||
          !Locate(uint64_t(slots) + uint64_t(i) * thunk_size, thunk_size, &slot)) {
        return Damaged(which + "'s thunk table lies outside it");
      }
      const uint64_t value = pe32_plus_ ? U64(entry) : U32(entry);
      // Until the loader binds it, the address table is a copy of the lookup table: one that
      // ends elsewhere or names other functions would leave slots the loader never fills.
      const uint64_t slot_value = pe32_plus_ ? U64(slot) : U32(slot);
      if (bound == 0 && slot_value != value) {
        return Damaged(which + "'s address table does not match its lookup table");
      }
      if (value == 0) break;
      const bool by_ordinal = pe32_plus_ ? (value >> 63) != 0 : (value >> 31) != 0;
      if (by_ordinal) continue;
      std::string function;
      if (value > 0xFFFFFFFFu || !StringAt(uint32_t(value) + 2, &function)) {
        return Damaged(which + "'s function name " + std::to_string(i + 1) + " lies outside it");
      }
    }
  }
}

bool ModuleReader::ReadResources() {
  resources_ = DirectoryAt(kResources);
  if (resources_.address == 0) return true;
  uint64_t at = 0;
  if (resources_.size < 16 || !Locate(resources_.address, resources_.size, &at)) {
    return Damaged("its resource directory lies outside it");
  }
  return ReadResourceDirectory(0, 0, 0, 0);
}

// One table of the resource tree, at offset from its root; level 0 holds types, 1 names and 2
// languages. Offsets are checked against the resource directory's own extent.
bool ModuleReader::ReadResourceDirectory(uint32_t offset, int level, uint32_t type, uint32_t name) {
  if (offset > resources_.size || resources_.size - offset < 16) {
    return Damaged("a resource table lies outside the resource directory");
  }
  uint64_t at = 0;
  Locate(uint64_t(resources_.address) + offset, 16, &at);
  const uint32_t count = uint32_t(U16(at + 12)) + U16(at + 14);
  if (uint64_t(count) * 8 > resources_.size - offset - 16) {
    return Damaged("a resource table runs past the resource directory");
  }
  resource_entries_ += count;
  if (resource_entries_ * 8 > resources_.size)
    return Damaged("the resource tree shares its tables");
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = at + 16 + uint64_t(i) * 8;
    const uint32_t id = U32(entry);
    const uint32_t target = U32(entry + 4);
    const bool table = (target & 0x80000000u) != 0;
    const uint32_t target_offset = target & 0x7FFFFFFFu;
    // Beneath a type a table of names, beneath a name one of languages, then the data.
    if (table != (level < 2)) return Damaged("the resource tree is not three levels deep");
    // A table lies behind the one that points to it, so the walk always ends.
    if (table && target_offset <= offset) return Damaged("the resource tree runs in a circle");
    const bool ok = level == 0   ? ReadResourceDirectory(target_offset, 1, id, 0)
                    : level == 1 ? ReadResourceDirectory(target_offset, 2, type, id)
                                 : ReadResourceData(target_offset, type, name, id);
    if (!ok) return false;
  }
  return true;
}

bool ModuleReader::ReadResourceData(uint32_t offset, uint32_t type, uint32_t name,
                                    uint32_t language) {
  if (offset > resources_.size || resources_.size - offset < 16) {
    return Damaged("a resource entry lies outside the resource directory");
  }
  uint64_t at = 0;
  Locate(uint64_t(resources_.address) + offset, 16, &at);
  const Directory data{U32(at), U32(at + 4)};
  uint64_t bytes = 0;
  if (data.address == 0 || !Locate(data.address, data.size, &bytes)) {
    return Damaged("a resource's data lies outside it");
  }
  for (const VersionIdentity &identity : kIdentities) {
    if (name == kResourceName && type == kTypeVersion && language == identity.language &&
        !have_version_) {
      version_ = data;
      have_version_ = true;
      identity_ = &identity;
    }
  }
  if (name == kResourceName && type == kTypeMessageTable && language == kMessageLanguage) {
    messages_ = data;
    have_messages_ = true;
  }
  return true;
}

std::string Utf8(const std::u16string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The version block is a tree of nodes: length, value length, type, a UTF-16 key, then the value
// and the children, each on a 4-byte boundary, each inside its parent.
bool ModuleReader::ReadVersionNode(uint64_t at, uint64_t end, uint32_t depth,
                                   const std::u16string &path) {
  if (depth > kMaxVersionDepth) return Damaged("its version block is nested too deep");
  if (end - at < 6) return Damaged("its version block runs past its resource");
  const uint16_t length = U16(at);
  const uint16_t value_length = U16(at + 2);
  const uint16_t type = U16(at + 4);
  if (length < 6 || length > end - at) return Damaged("its version block runs past its resource");
  const uint64_t node_end = at + length;
  std::u16string key;
  uint64_t cursor = at + 6;
  for (;; cursor += 2) {
    if (node_end - cursor < 2) return Damaged("a key of its version block has no end");
    const char16_t unit = char16_t(U16(cursor));
    if (unit == 0) break;
    key += unit;
  }
  cursor = at + AlignUp(cursor + 2 - at, 4);
  // A text value counts UTF-16 units, a binary one bytes.
  const uint64_t value_bytes = type == 1 ? uint64_t(value_length) * 2 : value_length;
  if (cursor > node_end || value_bytes > node_end - cursor) {
    if (!(type == 1 && value_length == 0)) {
      return Damaged("a value of its version block runs past its entry");
    }
  }
  const std::u16string here = path + u"\\" + key;
  if (depth == 0) {
    if (key != u"VS_VERSION_INFO" || value_length < 52 || type != 0 || U32(cursor) != 0xFEEF04BD) {
      return Damaged("its version block has no fixed part");
    }
    fixed_version_ = VersionText(U32(cursor + 8), U32(cursor + 12));
  }
  if (type == 1 && value_bytes != 0) {
    std::u16string value;
    for (uint64_t v = cursor; v + 2 <= cursor + value_bytes; v += 2) {
      const char16_t unit = char16_t(U16(v));
      if (unit == 0) break;
      value += unit;
    }
    const std::u16string table = u"\\VS_VERSION_INFO\\StringFileInfo\\" +
                                 std::u16string(identity_->table) + u"\\";
    if (here == table + u"InternalName") internal_name_ = value;
    if (here == table + u"ProductName") product_name_ = value;
    if (here == table + u"FileVersion") file_version_ = value;
  }
  uint64_t child = cursor > node_end ? node_end : at + AlignUp(cursor + value_bytes - at, 4);
  while (child < node_end) {
    if (!ReadVersionNode(child, node_end, depth + 1, here)) return false;
    child += AlignUp(U16(child), 4);
  }
  return true;
}

bool ModuleReader::ReadVersionBlock() {
  if (!have_version_) return true;
  uint64_t at = 0;
  Locate(version_.address, version_.size, &at);
  return ReadVersionNode(at, at + version_.size, 0, u"");
}

// A count of blocks, each a range of identifiers and the offset of its entries; each entry a
// length, a flag for UTF-16 text and the text, the entries of one block one after another.
bool ModuleReader::ReadMessageTable() {
  if (!have_messages_) return true;
  uint64_t at = 0;
  Locate(messages_.address, messages_.size, &at);
  const uint64_t size = messages_.size;
  if (size < 4) return Damaged("its message table is cut short");
  const uint32_t block_count = U32(at);
  uint64_t message_entries = 0;
  if (uint64_t(block_count) * 12 > size - 4) return Damaged("its message blocks run past it");
  for (uint32_t block = 0; block < block_count; ++block) {
    const std::string which = "its message block " + std::to_string(block + 1);
    const uint64_t b = at + 4 + uint64_t(block) * 12;
    const uint32_t low = U32(b), high = U32(b + 4);
    uint64_t entry = U32(b + 8);
    if (low > high) return Damaged(which + " has its identifiers the wrong way round");
    for (uint64_t id = low; id <= high; ++id) {
      if (++message_entries > size / 4) return Damaged("its message blocks share their entries");
      if (entry > size || size - entry < 4) return Damaged(which + " runs past the table");
      const uint16_t length = U16(at + entry);
      const uint16_t flags = U16(at + entry + 2);
      if (length < 4 || length > size - entry) {
        return Damaged("its message entry " + std::to_string(id) + " runs past the table");
      }
      if (flags > 1)
        return Damaged("its message entry " + std::to_string(id) + " is of no known kind");
      if (id >= 1 && id <= kModuleEventCount) {
        std::string &text = facts_.event_texts[id - 1];
        if (flags == 1) {
          std::u16string wide;
          for (uint64_t t = entry + 4; t + 2 <= entry + length; t += 2) {
            if (U16(at + t) == 0) break;
            wide += char16_t(U16(at + t));
          }
          text = Utf8(wide);
        } else {
          text.clear();
          for (uint64_t t = entry + 4; t < entry + length && bytes_[at + t] != 0; ++t) {
            text += char(bytes_[at + t]);
          }
        }
        seen_events_ |= 1u << id;
      }
      entry += length;
    }
  }
  return true;
}

ModuleFileFacts ModuleReader::Read() {
  const bool sound = ReadHeaders() && CheckEntryPoint() && CheckDirectories() &&
                     ReadRelocations() && ReadExceptions() && ReadExports() && ReadImports() &&
                     ReadResources() && ReadVersionBlock() && ReadMessageTable();
  if (sound) {
    facts_.file_version = Utf8(file_version_);
    facts_.fixed_version = fixed_version_;
    if ((characteristics_ & 0x2000) == 0) {
      Fail(ModuleFileVerdict::kNotADll, "a program, not a DLL");
    } else if (!have_version_) {
      Fail(ModuleFileVerdict::kNotLexsieve, "it has no version block");
    } else if (internal_name_ != identity_->internal_name ||
               product_name_ != identity_->product_name) {
      Fail(ModuleFileVerdict::kNotLexsieve, "its version block is not Lexsieve's");
    } else if (!have_messages_) {
      Fail(ModuleFileVerdict::kNotLexsieve, "it has no event texts (message table)");
    } else if (!have_filter_) {
      Fail(ModuleFileVerdict::kNotLexsieve, "no PasswordFilter export");
    } else if (identity_->module == ModuleKind::kHashes &&
               !(have_initialize_ && have_change_notify_)) {
      Fail(ModuleFileVerdict::kNotLexsieve,
           "no InitializeChangeNotify or PasswordChangeNotify export, as LexsieveHashes.dll has");
    } else if (!HoldsLexsieveEntryRoutine()) {
      Damaged("its entry point is not the start of its entry routine");
    }
    facts_.module = identity_ != nullptr ? identity_->module : ModuleKind::kWordList;
    for (uint32_t id = 1; finding_.reason.empty() && id <= kCommonEventCount; ++id) {
      if ((seen_events_ & (1u << id)) == 0) {
        Fail(ModuleFileVerdict::kNotLexsieve,
             "its message table lacks event " + std::to_string(id));
      }
    }
  }
  facts_.verdict = finding_.verdict;
  facts_.reason = finding_.reason;
  if (facts_.verdict != ModuleFileVerdict::kLexsieve) {
    for (std::string &text : facts_.event_texts) text.clear();
  }
  return facts_;
}

}  // namespace

ModuleFileFacts ReadModuleFile(const unsigned char *bytes, size_t size) {
  return ModuleReader(bytes, size).Read();
}

const char *MachineName(uint16_t machine) {
  switch (machine) {
    case kMachineX86: return "x86";
    case kMachineX64: return "x64";
    case kMachineArm64: return "ARM64";
    case 0x01C4: return "ARM";
    case 0x0200: return "Itanium";
    default: return "an unknown machine";
  }
}

std::string VersionText(uint32_t most_significant, uint32_t least_significant) {
  return std::to_string(most_significant >> 16) + "." +
         std::to_string(most_significant & 0xFFFF) + "." +
         std::to_string(least_significant >> 16) + "." +
         std::to_string(least_significant & 0xFFFF);
}
