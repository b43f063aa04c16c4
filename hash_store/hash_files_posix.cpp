/*
 * Tells folders by stat and lists them through a directory stream that Open acquires and Next
 * walks.
 */
#include "hash_store/hash_files.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

bool IsFolder(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FolderListing::Open(const std::string &path) {
  directory_.reset(opendir(path.c_str()));
  if (!directory_) error_ = LastFileError();
  return bool(directory_);
}

bool FolderListing::Next(std::string *name) {
  for (;;) {
    // readdir returns null at the end and on failure alike; only a failure sets errno, so it is
    // cleared before each call.
    errno = 0;
    const dirent *entry = readdir(directory_.get());
    if (entry == nullptr) {
      if (errno != 0) error_ = LastFileError();
      return false;
    }
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      *name = entry->d_name;
      return true;
    }
  }
}
