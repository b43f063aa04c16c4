// What update-list and update-hashes say of the rename that put their copy in place: how long it
// waited for screening calls that held the file, and why it gave up.
#pragma once

#include <string>

#include "tools/common/replacing_file.h"

// After the replaced line: "no password change had the store open", "waited 0.4 s for password
// changes that had the list open"; what names the file ("the list", "the store").
std::string WaitInWords(const RenameWait &wait, const char *what);

// Why a rename that gave up failed: "password changes kept the store open for the 60.0 s the
// rename waited (7,401 tries)"; or, when nothing held the file at the end, that the rename was
// refused all that time, with the system's reason for code.
std::string GaveUpInWords(const RenameWait &wait, const char *what, unsigned long code);

// Renames the closed copy over target (ReplacingFile::Place), into *waited; on failure prints why,
// "lexsieve: VERB: cannot rename COPY to TARGET: ...; WHAT in place is unchanged", and returns
// false.
bool PlaceCopy(ReplacingFile *copy, const char *verb, const std::string &target,
               const char *what, RenameWait *waited);
