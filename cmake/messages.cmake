# The message table: windmc compiles a .mc into a .rc, a .h and one .bin per language in the
# build tree. windmc comes with the windres of the toolchain.
string(REGEX REPLACE "windres([^/]*)$" "windmc\\1" LEXSIEVE_WINDMC_GUESS "${CMAKE_RC_COMPILER}")
find_program(LEXSIEVE_WINDMC NAMES "${LEXSIEVE_WINDMC_GUESS}" REQUIRED
             DOC "windmc of the toolchain, beside its windres")

# lexsieve_message_table(NAME SOURCE.mc RC_FILE): compiles SOURCE.mc with ANSI entries. NAME is an
# interface library: what links it includes the generated SOURCE.h, whose symbolic names are the
# message identifiers, and RC_FILE (of this folder) includes the generated SOURCE.rc, which names
# the .bin files.
function(lexsieve_message_table name source rc_file)
  get_filename_component(base ${source} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}/${base}.rc ${out}/${base}.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${LEXSIEVE_WINDMC} -A -r ${out} -h ${out} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMENT "Compiling the message table ${source}"
    VERBATIM)
  add_custom_target(${name}_files DEPENDS ${out}/${base}.rc ${out}/${base}.h)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${out})
  add_dependencies(${name} ${name}_files)
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS ${out}/${base}.rc)
endfunction()
