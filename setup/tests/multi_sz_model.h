// The multi-string list as a plain model: the entries a walk finds, whether the last of them
// lacks its zero byte, and the bytes from where the walk stopped to the size. The oracle that the
// in-place editors are held against.
#pragma once

#include <string>
#include <vector>

struct ModelList {
  std::vector<std::string> entries;
  bool open_entry = false;  // the last entry runs to the size without its zero byte
  std::string tail;         // from the closing empty string, if any, to the size
};

inline bool ModelSameNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

inline ModelList ModelParse(const std::string &bytes) {
  ModelList list;
  size_t at = 0;
  while (at < bytes.size() && bytes[at] != 0) {
    const size_t zero = bytes.find('\0', at);
    if (zero == std::string::npos) {
      list.entries.push_back(bytes.substr(at));
      list.open_entry = true;
      return list;
    }
    list.entries.push_back(bytes.substr(at, zero - at));
    at = zero + 1;
  }
  list.tail = bytes.substr(at);
  return list;
}

inline std::string ModelBytes(const ModelList &list) {
  std::string bytes;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    bytes += list.entries[i];
    if (!(list.open_entry && i + 1 == list.entries.size())) bytes += '\0';
  }
  return bytes + list.tail;
}

inline int ModelFind(const std::string &name, const std::string &bytes) {
  const ModelList list = ModelParse(bytes);
  int position = 0;
  for (const std::string &entry : list.entries) {
    if (ModelSameNoCase(entry, name)) return position;
    position += int(entry.size()) + 1;
  }
  return -1;
}

// The list with the name added, or unchanged when it is listed.
inline std::string ModelAdd(const std::string &name, const std::string &bytes) {
  if (ModelFind(name, bytes) >= 0) return bytes;
  ModelList list = ModelParse(bytes);
  list.entries.push_back(name);
  list.open_entry = false;
  if (list.tail.empty()) list.tail = std::string(1, '\0');
  return ModelBytes(list);
}

// The list with every entry equal to the name taken out; an empty result stands for '\0'.
inline std::string ModelRemove(const std::string &name, const std::string &bytes) {
  ModelList list = ModelParse(bytes);
  for (size_t i = list.entries.size(); i-- > 0;) {
    if (!ModelSameNoCase(list.entries[i], name)) continue;
    if (i + 1 == list.entries.size()) list.open_entry = false;
    list.entries.erase(list.entries.begin() + long(i));
  }
  const std::string result = ModelBytes(list);
  return result.empty() ? std::string(1, '\0') : result;
}
