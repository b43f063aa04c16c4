# What both mingw-w64 toolchain files share, for the target LEXSIEVE_MINGW_TARGET. The posix
# thread model is what GoogleTest needs; the module itself links no run-time library at all.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${LEXSIEVE_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LEXSIEVE_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${LEXSIEVE_MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${LEXSIEVE_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
