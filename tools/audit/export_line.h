// One line of an account-hash export, as the common tools write them, each line recognised by
// itself so that exports can be concatenated:
//   pwdump     [DOMAIN\]name:RID:LMHASH:NTHASH:::  then optionally " (status=Enabled)",
//              " (status=Disabled)", " (pwdLastSet=...)" in any order; a history entry carries
//              _history0, _history1... after the name
//   hashcat    [DOMAIN\]name:NTHASH
// Hashes are 32 hex digits in either letter case; "NO PASSWORD" followed by stars (32 characters,
// as older dump tools write it) stands for the empty value. A name holds no colon (Windows
// refuses one in an account name) and no control character. A line holds a password-equivalent
// secret: nothing here keeps or shows more of it than the caller asks for.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "hash_store/hash_entry.h"

// The longest line read; a longer one is malformed and is never held whole.
const size_t kMaxExportLineBytes = 4096;

// No history number: the account's current password.
const uint32_t kCurrentPassword = UINT32_MAX;

struct ExportAccount {
  // The name as written, the domain included and the history suffix left out; its bytes are the
  // line's (UTF-8, or another encoding the caller converts: NameAsUtf8).
  const unsigned char *name;
  size_t name_length;
  // Where the account's own name starts in name: after the last backslash.
  size_t user_offset;
  uint32_t history;  // kCurrentPassword, or N of _historyN
  bool computer;     // the name ends with '$'
  bool disabled;     // " (status=Disabled)"
  bool lm;           // an LM hash other than the empty one is stored
  HashEntry nt;
};

enum class ExportLineKind { kBlank, kAccount, kMalformed };

// The line without its line end (a CR before the LF may still be there). Blank: nothing but
// spaces and tabs.
ExportLineKind ParseExportLine(const unsigned char *line, size_t length, ExportAccount *account);

// The name as UTF-8: as it is when it is well-formed UTF-8, else read as code page 1252 (an
// export written by a tool that took the system's ANSI code page), as the word lists are.
std::string NameAsUtf8(const unsigned char *name, size_t length);

// The NT hash of a UTF-8 name typed as a password, and of the same name in lower case (the
// simple lower-case mapping of Latin, Greek and Cyrillic letters, as Windows folds names); false
// for a name longer than any password.
bool OwnNameHashes(const std::string &utf8_user, HashEntry *as_written, HashEntry *lower_case);

// The NT hash of the empty password.
const HashEntry &EmptyPasswordHash();
