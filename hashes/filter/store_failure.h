#pragma once

// Why the store could not be used for a call; the event reporter writes one event for each value.
enum StoreFailure {
  kStoreMissing = 0,     // not found or cannot be opened
  kStoreNotOurs = 1,     // no signature, or a format version or hash kind this module does not
                         // know, an earlier format's included
  kStoreBroken = 2,      // the header fails its checksum or disagrees with itself or the file's
                         // size, or the index with the entries
  kStoreReadFailed = 3,  // the size or a read of the file failed
};
