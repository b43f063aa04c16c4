# Cross-compiles for 64-bit Windows (x64) with mingw-w64.
set(LEXSIEVE_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(LEXSIEVE_ARCH x64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
