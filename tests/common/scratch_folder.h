// Whole files and a folder of one's own for the native tests: the folder and everything in it,
// folders within it included, are removed when the test ends, whatever it asserted.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

inline std::string ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

class Scratch {
 public:
  // A fresh folder under base whose name begins with prefix; path() is empty when none could be
  // made, which made() tells.
  explicit Scratch(const std::string &prefix = "lexsieve-test", const std::string &base = "/tmp") {
    std::string name = base + "/" + prefix + "-XXXXXX";
    if (mkdtemp(&name[0]) != nullptr) path_ = name;
  }
  ~Scratch() {
    if (path_.empty()) return;
    // Depth first, links not followed: what a link points at outside stays.
    nftw(path_.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  // Memory where the system has a tmpfs (for folders of a million names), else /tmp.
  static std::string InMemoryIfAny() { return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

  bool made() const { return !path_.empty(); }
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }
  // The names in the folder, sorted, joined by spaces.
  std::string Listing() const {
    std::string joined;
    for (const std::string &name : Names()) joined += (joined.empty() ? "" : " ") + name;
    return joined;
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    if (DIR *directory = opendir(path_.c_str())) {
      while (const dirent *entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      closedir(directory);
    }
    return names;
  }

 private:
  static int RemoveOne(const char *path, const struct stat *, int, struct FTW *) {
    remove(path);
    return 0;
  }

  std::string path_;
};
