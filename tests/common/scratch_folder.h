// Whole files and a folder of one's own for the native tests that run a program as its own
// process: the folder and what is in it are removed when the test ends, whatever it asserted.
#pragma once

#include <dirent.h>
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
  // A fresh folder under /tmp whose name begins with prefix.
  explicit Scratch(const std::string &prefix = "lexsieve-test") {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    path_ = mkdtemp(&name[0]);
  }
  ~Scratch() {
    for (const std::string &name : Names()) {
      const std::string path = path_ + "/" + name;
      if (unlink(path.c_str()) != 0) rmdir(path.c_str());  // an empty folder a test made
    }
    rmdir(path_.c_str());
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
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
  std::string path_;
};
