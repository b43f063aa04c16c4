// A call under a structured exception handler that accepts every exception, whatever its code.
// The architecture's own mechanism lives in one small file per architecture.
#pragma once

typedef void (*GuardedRoutine)(void *context);

// Runs routine(context). True when it returned; false when an exception ended it, in which case
// the frames it had open have been unwound, and the registers the caller keeps (and on x86 the
// thread's handler chain) are as they were before the call.
bool RunGuarded(GuardedRoutine routine, void *context);
