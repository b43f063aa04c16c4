// The copies that stopped runs leave in the system directory beside the files the modules read:
// update-list's allwords.PID-N.new, update-hashes' allhashes.PID-N.new, and the store that an
// installation of the package keeps while it may roll back, allhashes.kept-by-package. The
// modules never read them, but each takes the room of a list or a store.
#pragma once

#include <string>

#include "tools/lexsieve/status/status_report.h"

// The "temporary_lists" check of the system directory (files: the names found, bytes: their
// sizes together, sizes: each name's size).
Check TemporaryListsCheck(const std::wstring &directory);
