# Cross-compiles for 32-bit Windows (x86) with mingw-w64.
set(LEXSIEVE_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(LEXSIEVE_ARCH x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
