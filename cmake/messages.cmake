# The message table: windmc compiles a .mc into a .rc, a .h and one .bin per language in the
# build tree, which the module's .rc includes. windmc comes with the windres of the toolchain.
string(REGEX REPLACE "windres([^/]*)$" "windmc\\1" LEXSIEVE_WINDMC_GUESS "${CMAKE_RC_COMPILER}")
find_program(LEXSIEVE_WINDMC NAMES "${LEXSIEVE_WINDMC_GUESS}" REQUIRED
             DOC "windmc of the toolchain, beside its windres")

# lexsieve_message_table(TARGET SOURCE.mc RC_FILE): compiles SOURCE.mc with ANSI entries and
# lets RC_FILE include the generated SOURCE.rc, which names the .bin files, from the build tree.
function(lexsieve_message_table target source rc_file)
  get_filename_component(base ${source} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_messages)
  add_custom_command(
    OUTPUT ${out}/${base}.rc ${out}/${base}.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${LEXSIEVE_WINDMC} -A -r ${out} -h ${out} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMENT "Compiling the message table ${source}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${base}.h)
  set_source_files_properties(${rc_file} PROPERTIES
    INCLUDE_DIRECTORIES ${out}
    OBJECT_DEPENDS ${out}/${base}.rc)
endfunction()
