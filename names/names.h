// The two names through which the module meets the LSA and the event log: the screening path
// reports under one, setup registers both.
#pragma once

// The LSA package name: the module's file name without its extension.
#define kPackageName "Lexsieve"

// The event source under the Security log, and the caption of setup's warnings.
#define kEventSourceName "Verbwarden"

// The breached-password package, LexsieveHashes.dll: its LSA package name and its event source
// under the Security log.
#define kHashesPackageName "LexsieveHashes"
#define kHashesEventSourceName "LexsieveHashes"
