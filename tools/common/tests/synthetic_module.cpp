#include "tools/common/tests/synthetic_module.h"

#include <algorithm>

namespace {

const uint32_t kFileAlignment = 0x200;
const uint32_t kSectionAlignment = 0x1000;
// One file-alignment unit, so the code's file data starts at 0x200, an offset that the section
// table and the relocation below write as kFileAlignment.
const uint32_t kHeadersSize = 0x200;
const uint32_t kImageBase = 0x10000000;

// Bytes appended at known offsets.
class Writer {
 public:
  size_t size() const { return bytes_.size(); }
  std::vector<unsigned char> &bytes() { return bytes_; }

  // Counts from this writer's own start, so a node built apart is aligned relative to itself. An
  // already aligned buffer gets no padding; alignment must not be zero, as it is a divisor.
  size_t Align(size_t alignment) {
    while (bytes_.size() % alignment != 0) bytes_.push_back(0);
    return bytes_.size();
  }
  // Low byte first, as PE files store numbers. Like the other appending methods it returns where
  // the value begins, so that the caller can patch it later.
  size_t U16(uint16_t value) {
    const size_t at = bytes_.size();
    bytes_.push_back(uint8_t(value));
    bytes_.push_back(uint8_t(value >> 8));
    return at;
  }
  size_t U32(uint32_t value) {
    const size_t at = U16(uint16_t(value));
    U16(uint16_t(value >> 16));
    return at;
  }
  size_t Zeros(size_t count) {
    const size_t at = bytes_.size();
    bytes_.resize(at + count, 0);
    return at;
  }
  size_t Text(const std::string &text) {
    const size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return at;
  }
  size_t Wide(const std::u16string &text) {
    const size_t at = bytes_.size();
    for (char16_t unit : text) U16(uint16_t(unit));
    U16(0);
    return at;
  }
  size_t Append(const std::vector<unsigned char> &more) {
    const size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return at;
  }
  // Overwrites bytes already appended and does not grow the buffer: at + 4 must not exceed size().
  void Put32(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(value >> (8 * i));
  }
  void Put16(size_t at, uint16_t value) {
    bytes_[at] = uint8_t(value);
    bytes_[at + 1] = uint8_t(value >> 8);
  }

 private:
  std::vector<unsigned char> bytes_;
};

// One node of a version block: its length, value length and type, its key, its value and its
// children, each on a four-byte boundary.
std::vector<unsigned char> VersionNode(const std::u16string &key, uint16_t type,
                                       const std::vector<unsigned char> &value,
                                       uint16_t value_length,
                                       const std::vector<std::vector<unsigned char>> &children) {
  Writer node;
  node.U16(0);
  node.U16(value_length);
  node.U16(type);
  node.Wide(key);
  // Aligning from the node's own start holds in the file too, because a parent puts its children
  // on four-byte boundaries and the whole block is appended on one.
  node.Align(4);
  node.Append(value);
  for (const auto &child : children) {
    node.Align(4);
    node.Append(child);
  }
  // The length is known only now. Padding after a child is added by its parent and is not in the
  // child's length: the InternalName node has 6 + 26 bytes of header and key and 18 of value, so
  // it says 50, and the next node starts at 52.
  node.Put16(0, uint16_t(node.size()));
  return node.bytes();
}

std::vector<unsigned char> WideValue(const std::u16string &text) {
  Writer value;
  value.Wide(text);
  return value.bytes();
}

std::vector<unsigned char> StringNode(const std::u16string &key, const std::u16string &text) {
  // A text value's length counts UTF-16 units with the terminator: "Lexsieve" gives 9, though it
  // takes 18 bytes. The binary values below (type 0) give bytes instead, 52 and 4.
  return VersionNode(key, 1, WideValue(text), uint16_t(text.size() + 1), {});
}

}  // namespace

void SyntheticModule::Put16(size_t offset, uint16_t value) {
  bytes[offset] = uint8_t(value);
  bytes[offset + 1] = uint8_t(value >> 8);
}

// Patches in place with no bounds check: the four bytes from offset must already exist, so bytes
// has to be filled first.
void SyntheticModule::Put32(size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

uint16_t SyntheticModule::Get16(size_t offset) const {
  return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t SyntheticModule::Get32(size_t offset) const {
  return uint32_t(Get16(offset)) | uint32_t(Get16(offset + 2)) << 16;
}

SyntheticModule MakeSyntheticModule(const std::vector<std::string> &texts) {
  SyntheticModule m;
  m.code_address = kSectionAlignment;
  m.data_address = 2 * kSectionAlignment;
  m.data_offset = 2 * kFileAlignment;
  Writer w;

  // DOS header, with the PE header right behind it.
  w.U16(0x5A4D);
  w.Zeros(0x3A);
  w.U32(0x40);
  m.nt = w.U32(0x00004550);
  w.U16(0x014C);  // x86
  w.U16(2);       // sections
  w.Zeros(12);
  w.U16(224);     // optional header
  w.U16(0x2102);  // executable, 32-bit, DLL
  m.optional = w.U16(0x10B);
  w.Zeros(14);
  w.U32(m.code_address);  // entry point
  w.Zeros(8);
  w.U32(kImageBase);
  w.U32(kSectionAlignment);
  w.U32(kFileAlignment);
  w.Zeros(16);
  const size_t image_size = w.U32(0);
  w.U32(kHeadersSize);
  w.Zeros(28);
  w.U32(16);  // data directories
  const size_t directories = w.Zeros(16 * 8);
  m.sections = w.size();
  w.Text(".text");
  w.Zeros(8 - 6);
  w.U32(0x10);
  w.U32(m.code_address);
  w.U32(kFileAlignment);
  w.U32(kFileAlignment);
  w.Zeros(12);
  w.U32(0x60000020);  // code, readable, executable
  w.Text(".rdata");
  w.Zeros(8 - 7);
  w.U32(0);  // virtual size, set below
  w.U32(m.data_address);
  w.U32(0);  // file data size, set below
  w.U32(m.data_offset);
  w.Zeros(12);
  w.U32(0x40000040);  // initialised data, readable
  w.Align(kHeadersSize);

  // The entry routine as Lexsieve's is built (mov eax, 1; ret 12), then PasswordFilter: ret.
  m.code = w.U32(0x000001B8);
  w.U32(0x000CC200);
  w.U32(0xC3C3C3C3);
  // An absolute address of the code, as the code of a real module holds many.
  const size_t absolute = w.U32(kImageBase + m.code_address);
  w.Align(kFileAlignment);

  // Exports.
  m.exports = w.Zeros(40);
  m.export_functions = w.U32(m.code_address + 8);
  m.export_names = w.U32(0);
  m.export_ordinals = w.U16(0);
  w.Align(4);
  const size_t filter_name = w.Text("PasswordFilter");
  const size_t module_name = w.Text("Lexsieve.DLL");
  w.Align(4);
  const size_t exports_end = w.size();

  // One import, ADVAPI32.dll!ReportEventA, with its lookup and address tables.
  m.imports = w.Zeros(40);
  m.import_lookup = w.U32(0);
  w.U32(0);
  const size_t slots = w.U32(0);
  w.U32(0);
  const size_t hint_name = w.U16(0);
  w.Text("ReportEventA");
  const size_t library_name = w.Text("ADVAPI32.dll");
  w.Align(4);

  // The resource tree: types 11 and 16, name 1 of each, one language each.
  m.resources = w.size();
  auto table = [&w](uint16_t count) {
    const size_t at = w.Zeros(12);
    w.U16(0);
    w.U16(count);
    return at;
  };
  const size_t root = table(2);
  w.U32(11);
  const size_t messages_target = w.U32(0);
  w.U32(16);
  const size_t version_target = w.U32(0);
  const size_t messages_names = table(1);
  w.U32(1);
  const size_t messages_names_target = w.U32(0);
  const size_t version_names = table(1);
  w.U32(1);
  const size_t version_names_target = w.U32(0);
  const size_t messages_languages = table(1);
  w.U32(0x0409);
  const size_t messages_languages_target = w.U32(0);
  const size_t version_languages = table(1);
  w.U32(0x0419);
  const size_t version_languages_target = w.U32(0);
  m.message_entry = w.Zeros(16);
  m.version_entry = w.Zeros(16);
  w.Put32(messages_target, 0x80000000u | uint32_t(messages_names - root));
  w.Put32(version_target, 0x80000000u | uint32_t(version_names - root));
  w.Put32(messages_names_target, 0x80000000u | uint32_t(messages_languages - root));
  w.Put32(version_names_target, 0x80000000u | uint32_t(version_languages - root));
  w.Put32(messages_languages_target, uint32_t(m.message_entry - root));
  w.Put32(version_languages_target, uint32_t(m.version_entry - root));

  // The message table: one block of the given texts, each padded with zeros to four bytes.
  m.messages = w.U32(1);
  m.message_block = w.U32(1);
  w.U32(uint32_t(texts.size()));
  w.U32(16);
  for (const std::string &text : texts) {
    const uint16_t length = uint16_t((4 + text.size() + 1 + 3) / 4 * 4);
    w.U16(length);
    w.U16(0);
    const size_t at = w.Text(text);
    w.Zeros(length - 4 - (w.size() - at));
  }
  const size_t messages_end = w.size();
  w.Align(4);

  // The relocations: one block, for the code's page, with the one absolute address.
  m.relocations = w.U32(m.code_address);
  w.U32(12);
  w.U16(uint16_t(0x3000 | (absolute - kFileAlignment)));
  w.U16(0);  // padding

  // The version block.
  std::vector<unsigned char> fixed(52, 0);
  const uint32_t signature = 0xFEEF04BD;
  for (int i = 0; i < 4; ++i) fixed[i] = uint8_t(signature >> (8 * i));
  fixed[10] = 1;  // the file version 1.0.0.1: its most significant half 0x00010000, ...
  fixed[12] = 1;  // ... its least significant 0x00000001
  const std::vector<unsigned char> table_node = VersionNode(
      u"041904b0", 1, {}, 0,
      {StringNode(u"FileVersion", u"1, 0, 0, 1"), StringNode(u"InternalName", u"Lexsieve"),
       StringNode(u"ProductName", u"Verbwarden")});
  std::vector<unsigned char> translation = {0x19, 0x04, 0xB0, 0x04};
  const std::vector<unsigned char> block =
      VersionNode(u"VS_VERSION_INFO", 0, fixed, 52,
                  {VersionNode(u"StringFileInfo", 1, {}, 0, {table_node}),
                   VersionNode(u"VarFileInfo", 1, {}, 0,
                               {VersionNode(u"Translation", 0, translation, 4, {})})});
  m.version = w.Append(block);
  const size_t resources_end = w.size();
  w.Align(kFileAlignment);

  // Where the internal name's value landed: search the block for it, as the nodes were built
  // apart from the file.
  const std::vector<unsigned char> wanted = WideValue(u"Lexsieve");
  for (size_t at = m.version; at + wanted.size() <= resources_end; ++at) {
    if (std::equal(wanted.begin(), wanted.end(), w.bytes().begin() + long(at))) {
      m.internal_name = at;
      break;
    }
  }

  // Addresses, now that the layout is known.
  m.bytes = w.bytes();
  const uint32_t data_bytes = uint32_t(resources_end - m.data_offset);
  m.Put32(m.sections + 40 + 8, data_bytes);
  m.Put32(m.sections + 40 + 16, uint32_t(w.size() - m.data_offset));
  m.Put32(image_size, m.data_address + (data_bytes + kSectionAlignment - 1) / kSectionAlignment *
                                           kSectionAlignment);
  m.Put32(directories + 0, m.RvaOf(m.exports));
  m.Put32(directories + 4, uint32_t(exports_end - m.exports));
  m.Put32(directories + 8, m.RvaOf(m.imports));
  m.Put32(directories + 12, 40);
  m.Put32(directories + 40, m.RvaOf(m.relocations));
  m.Put32(directories + 44, 12);
  m.Put32(directories + 16, m.RvaOf(m.resources));
  m.Put32(directories + 20, uint32_t(resources_end - m.resources));
  m.Put32(m.exports + 12, m.RvaOf(module_name));
  m.Put32(m.exports + 16, 1);
  m.Put32(m.exports + 20, 1);
  m.Put32(m.exports + 24, 1);
  m.Put32(m.exports + 28, m.RvaOf(m.export_functions));
  m.Put32(m.exports + 32, m.RvaOf(m.export_names));
  m.Put32(m.exports + 36, m.RvaOf(m.export_ordinals));
  m.Put32(m.export_names, m.RvaOf(filter_name));
  m.Put32(m.imports + 0, m.RvaOf(m.import_lookup));
  m.Put32(m.imports + 12, m.RvaOf(library_name));
  m.Put32(m.imports + 16, m.RvaOf(slots));
  m.Put32(m.import_lookup, m.RvaOf(hint_name));
  m.Put32(slots, m.RvaOf(hint_name));
  m.Put32(m.message_entry, m.RvaOf(m.messages));
  m.Put32(m.message_entry + 4, uint32_t(messages_end - m.messages));
  m.Put32(m.version_entry, m.RvaOf(m.version));
  m.Put32(m.version_entry + 4, uint32_t(block.size()));
  return m;
}
