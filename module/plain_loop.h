// The compiler emits calls to memset, memcpy and memmove for zero-fills, aggregate copies and
// loops it recognises, even in a freestanding build; with no run-time library linked, the module
// supplies them, one file each in a library, so that the link takes in only those called.
// Their own loops must not be turned back into calls to themselves.
#pragma once

#include <stddef.h>

#define LEXSIEVE_PLAIN_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))
