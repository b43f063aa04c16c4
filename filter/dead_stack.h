// The wipe of the dead stack, after a fault and after the scan, which knows no architecture.
#pragma once

// Overwrites the dead stack below the caller, where exception dispatch leaves a copy of the
// faulting thread's registers (and so of any password bytes they held), and where a function
// that returned may have left the registers it spilled.
void WipeDeadStack();
