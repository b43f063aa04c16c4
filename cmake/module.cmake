# How code that goes into Lexsieve.dll is compiled and linked: freestanding, with no C or C++
# run-time library, so that the only imports are KERNEL32, USER32 and ADVAPI32.
set(LEXSIEVE_MODULE_COMPILE_OPTIONS
    -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector -fno-threadsafe-statics
    -Wall -Wextra -Werror
    # Each function in a section of its own, which the link map then names: a test follows the
    # calls through the built image and finds every piece of its code reached.
    -ffunction-sections)
if(LEXSIEVE_ARCH STREQUAL "x86")
  # The LSA and rundll32 call with 4-byte stack alignment; x86 unwind tables are not needed.
  list(APPEND LEXSIEVE_MODULE_COMPILE_OPTIONS -mincoming-stack-boundary=2
       -fno-asynchronous-unwind-tables)
endif()
# On x64 the unwind tables are how an exception finds the guard: every function of the module
# keeps its .pdata, or a fault inside the guard ends the process.
#
# The link leaves out the sections that nothing refers to, such as the import thunks that x64 code
# never jumps through (it calls through the import table). That is no substitute for keeping code
# the module does not run out of what it links: on x64 the kept .pdata refers to every function.
# A test follows the calls through the built image, with the pieces of code that the map names.
# LEXSIEVE_MODULE_IMAGE_OPTIONS serve every module image; each names its own link map.
set(LEXSIEVE_MODULE_IMAGE_OPTIONS
    -nostdlib -static-libgcc -Wl,--enable-stdcall-fixup -Wl,--no-insert-timestamp -s
    -Wl,--gc-sections)
set(LEXSIEVE_MODULE_LINK_OPTIONS
    ${LEXSIEVE_MODULE_IMAGE_OPTIONS} -Wl,-Map=${CMAKE_BINARY_DIR}/Lexsieve.map)

# lexsieve_module_code(TARGET): TARGET's C and C++ code is compiled as the module's own, wherever
# it is linked (the module, and the benchmark that times its scan).
function(lexsieve_module_code target)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:C,CXX>:${LEXSIEVE_MODULE_COMPILE_OPTIONS}>")
endfunction()
