// What the programs tell an administrator of a store header that CheckStoreHeader did not find
// usable, in one wording for update-hashes, install-hashes, status and the store's checker. Not
// module code: the module reports an event, not words.
#pragma once

#include <stdint.h>

#include <string>

#include "hash_store/store_format.h"

// The advice for a store of the earlier format, after the words that say what it is.
extern const char kStoreBuildAgain[];

// Why the header is damaged, for a kHeaderDamaged header: "its header's checksum does not match
// its fields ...", "it is 8,224 bytes, where its header's entries need 8,240, so it was cut
// short".
std::string StoreHeaderDamage(const unsigned char *fields, uint32_t fields_size,
                              uint64_t file_size);

// The whole phrase for any result but kHeaderUsable: "not a breached-password store: ...",
// "built by an earlier Lexsieve ...: build it again ...", "damaged: " and the damage.
std::string StoreHeaderProblem(StoreHeaderCheck check, const unsigned char *fields,
                               uint32_t fields_size, uint64_t file_size);
