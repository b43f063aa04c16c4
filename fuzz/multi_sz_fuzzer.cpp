// The multi-string list functions against the plain model, over any buffer contents, any size
// from 0 to 255 and any capacity from the size to 255, with any name; and the reading of a value's
// bytes as a list of names, against what such a list is.
//
// Input: the size, a byte that picks the capacity, the name's length and bytes, then the buffer's
// bytes (zeros past the end of the input, as the caller's zero-filled buffer has). Every buffer
// is allocated at exactly its size, so that a read or write outside it is a finding; the bytes
// past the list that a function has no business with must come out as they went in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup/stored_value.h"
#include "setup/multi_sz.h"
#include "setup/tests/multi_sz_model.h"

namespace {

const int kListBufferSize = 255;  // the caller's buffer

std::string Shown(const std::string &bytes) {
  std::string shown;
  char hex[8];
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += char(c);
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return "'" + shown + "'";
}

[[noreturn]] void Finding(const char *call, const std::string &name, const std::string &list,
                          const std::string &what) {
  fprintf(stderr, "%s of %s in %s: %s\n", call, Shown(name).c_str(), Shown(list).c_str(),
          what.c_str());
  abort();
}

// Exactly size bytes on the heap; new char[0] is a block no byte of which may be touched.
struct Exact {
  explicit Exact(const std::string &bytes) : size(bytes.size()), data(new char[bytes.size()]) {
    for (size_t i = 0; i < size; ++i) data[i] = bytes[i];
  }
  ~Exact() { delete[] data; }
  std::string Bytes(size_t from, size_t to) const { return std::string(data + from, data + to); }
  size_t size;
  char *data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const int list_size = data[0] % (kListBufferSize + 1);
  const int capacity = list_size + data[1] % (kListBufferSize + 1 - list_size);
  const size_t name_length = data[2] % 32 < size - 3 ? data[2] % 32 : size - 3;
  const std::string name_bytes(reinterpret_cast<const char *>(data) + 3, name_length);
  const std::string name = name_bytes.c_str();  // up to its first zero, as the functions see it
  std::string buffer(reinterpret_cast<const char *>(data) + 3 + name_length,
                     size - 3 - name_length);
  buffer.resize(size_t(capacity), '\0');
  const std::string list = buffer.substr(0, size_t(list_size));
  const Exact exact_name(name + '\0');

  // CompareNoCase: with the first entry of the list, and with the name in the other letter case.
  {
    const std::string first = list.c_str();
    const Exact other(first + '\0');
    const int expected = ModelSameNoCase(name, first) ? 0 : -1;
    if (CompareNoCase(exact_name.data, other.data) != expected) {
      Finding("CompareNoCase", name, first, "expected " + std::to_string(expected));
    }
    std::string flipped = name;
    for (char &c : flipped) {
      if (c >= 'a' && c <= 'z')
        c = char(c - 0x20);
      else if (c >= 'A' && c <= 'Z')
        c = char(c + 0x20);
    }
    const Exact exact_flipped(flipped + '\0');
    if (CompareNoCase(exact_name.data, exact_flipped.data) != 0) {
      Finding("CompareNoCase", name, flipped, "expected 0 for the other letter case");
    }
  }

  // FindInMultiSz over exactly the list's bytes.
  {
    const Exact exact(list);
    const int found = FindInMultiSz(exact_name.data, exact.data, list_size);
    if (found != ModelFind(name, list)) {
      Finding(
          "FindInMultiSz", name, list,
          "got " + std::to_string(found) + ", expected " + std::to_string(ModelFind(name, list)));
    }
    if (exact.Bytes(0, exact.size) != list)
      Finding("FindInMultiSz", name, list, "changed the list");
  }

  // AddToMultiSz in a buffer of exactly the capacity. An empty name is never added: an empty
  // entry would close the list early.
  {
    const Exact exact(buffer);
    const int added = AddToMultiSz(exact_name.data, exact.data, list_size, capacity);
    const std::string grown = name.empty() ? list : ModelAdd(name, list);
    if (int(grown.size()) > capacity) {
      if (added != -1)
        Finding("AddToMultiSz", name, list,
                "got " + std::to_string(added) + ", expected -1 for a capacity of " +
                    std::to_string(capacity));
      if (exact.Bytes(0, exact.size) != buffer) {
        Finding("AddToMultiSz", name, list, "wrote though the list did not fit");
      }
    } else {
      if (added != int(grown.size())) {
        Finding("AddToMultiSz", name, list,
                "got size " + std::to_string(added) + ", expected " + std::to_string(grown.size()));
      }
      if (exact.Bytes(0, size_t(added)) != grown) {
        Finding("AddToMultiSz", name, list,
                "got " + Shown(exact.Bytes(0, size_t(added))) + ", expected " + Shown(grown));
      }
      if (exact.Bytes(size_t(added), exact.size) != buffer.substr(size_t(added))) {
        Finding("AddToMultiSz", name, list, "wrote past the new size");
      }
      if (!name.empty() && FindInMultiSz(exact_name.data, exact.data, added) < 0) {
        Finding("AddToMultiSz", name, list, "the name is not found in the grown list");
      }
    }
  }

  // RemoveFromMultiSz over exactly the list's bytes.
  {
    const Exact exact(list);
    const int removed = RemoveFromMultiSz(exact_name.data, exact.data, list_size);
    const std::string shrunk = ModelRemove(name, list);
    if (removed != int(shrunk.size())) {
      Finding(
          "RemoveFromMultiSz", name, list,
          "got size " + std::to_string(removed) + ", expected " + std::to_string(shrunk.size()));
    }
    if (list_size > 0 && exact.Bytes(0, size_t(removed)) != shrunk) {
      Finding("RemoveFromMultiSz", name, list,
              "got " + Shown(exact.Bytes(0, size_t(removed))) + ", expected " + Shown(shrunk));
    }
  }
  // ClassifyStoredValue over exactly the list's bytes: a list of names is one whose every byte the
  // editors keep, in printable ASCII entries; UTF-16 text of names is never taken for one.
  {
    const Exact exact(list);
    const StoredValueKind kind = ClassifyStoredValue(exact.data, list_size);
    if (kind == kNameList) {
      const ModelList parsed = ModelParse(list);
      size_t single = 0;
      for (const std::string &entry : parsed.entries) {
        for (unsigned char c : entry) {
          if (c < 0x20 || c > 0x7E) {
            Finding("ClassifyStoredValue", name, list, "a name byte out of ASCII");
          }
        }
        if (entry.size() == 1) ++single;
      }
      if (parsed.tail.find_first_not_of('\0') != std::string::npos) {
        Finding("ClassifyStoredValue", name, list, "bytes after the closing empty string");
      }
      if (parsed.entries.size() >= 2 && single == parsed.entries.size()) {
        Finding("ClassifyStoredValue", name, list, "UTF-16 text of one name taken for a list");
      }
    }
    if (kind == kWideText && list_size % 2 != 0) {
      Finding("ClassifyStoredValue", name, list, "UTF-16 text of an odd size");
    }
    // The name's printable ASCII as UTF-16 text, once and twice.
    std::string text;
    for (char c : name) {
      if (c >= 0x20 && c <= 0x7E) text += c;
    }
    if (text.size() >= 2) {
      for (const std::string &entries : {text + '\0', text + '\0' + text + '\0'}) {
        std::string wide;
        for (char c : entries + '\0') {
          wide += c;
          wide += '\0';
        }
        const Exact exact_wide(wide);
        if (ClassifyStoredValue(exact_wide.data, int(wide.size())) != kWideText) {
          Finding("ClassifyStoredValue", name, wide, "UTF-16 text not taken for it");
        }
      }
    }
  }
  return 0;
}
