# Writes SOURCE_DATE_EPOCH to OUT when it differs from what OUT holds, so that the sources whose
# __DATE__ the epoch pins are compiled again exactly when it changes (ninja sees no other cause).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(epoch "unset")
endif()
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL "${epoch}\n")
  file(WRITE "${OUT}" "${epoch}\n")
endif()
