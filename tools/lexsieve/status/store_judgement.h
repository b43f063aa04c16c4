// What LexsieveHashes.dll makes of the store allhashes, judged from its header and its file's
// size as the module judges them at every call (docs/hash-store.md), and the store's figures:
// entries, bytes, the entries' digest and when it was built. Platform-free.
#pragma once

#include <stdint.h>

#include <string>

#include "hash_store/store_header.h"
#include "tools/lexsieve/status/status_report.h"

// How the store's file was opened and read, as the module opens it.
enum class StoreOpening {
  kRead,          // opened, sized and its header's fields read and checked
  kNotThere,      // no such file: the module writes event 1
  kHeldOpen,      // another program holds it open for writing: the module's open fails, event 1
  kHeldSharingNothing,  // another program holds it open sharing no reading: the same
  kNotOpened,     // any other failure to open it (error): event 1
  kFolder,        // a folder, or a link to one, stands in its place: event 1
  kUnreadable,    // its size or its header could not be read (error): event 4
};

struct StoreReading {
  StoreOpening opening;
  unsigned long error;         // for kNotOpened and kUnreadable
  std::string folder_removal;  // for kFolder: how to take it away ("remove the link (rd ...)")
  std::string folder_what;     // for kFolder: "is a folder" or "is a link to a folder"
  StoreHeaderFields header;    // for kRead: as the store's reader read it, the file's size too
};

// The "hash_store" check. *self_check is set to the store's self-check password when the store
// can be used and its header names one, else cleared.
Check StoreCheck(const std::string &path, const StoreReading &file, std::string *self_check);

// Folds the outcome of reading the whole store into a check that found its header sound:
// problem empty when every record and entry held and the digest agreed.
void AddVerification(Check *check, const std::string &problem);
