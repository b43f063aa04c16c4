// The routine a Lexsieve module exports for the LSA, as the LSA calls it: the account, its full
// name and the new password, and whether the password is set rather than changed. It returns
// FALSE to refuse the password.
#pragma once

#include <windows.h>
#include <ntsecapi.h>

typedef BOOLEAN(NTAPI *PasswordFilterRoutine)(PUNICODE_STRING account, PUNICODE_STRING full_name,
                                              PUNICODE_STRING password, BOOLEAN set_operation);
