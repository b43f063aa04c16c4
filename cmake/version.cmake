# The version of every file Lexsieve ships comes from one place, the module's version block in
# module/Lexsieve.rc: lexsieve_version_block gives a program or a DLL a block of its own with the
# same version, company and copyright, so that an administrator can tell which build runs. The
# native build takes the version alone, for its --version.
if(WIN32)
  enable_language(RC)
endif()

set(lexsieve_module_rc ${PROJECT_SOURCE_DIR}/module/Lexsieve.rc)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${lexsieve_module_rc})
file(READ ${lexsieve_module_rc} lexsieve_module_rc_text)

# lexsieve_rc_field(VARIABLE REGEX): the first group of REGEX in the module's block.
macro(lexsieve_rc_field variable regex)
  if(NOT lexsieve_module_rc_text MATCHES "${regex}")
    message(FATAL_ERROR "module/Lexsieve.rc: no match for ${regex}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}")
endmacro()

foreach(kind FILEVERSION PRODUCTVERSION)
  lexsieve_rc_field(fields
    "\n[ \t]*${kind}[ \t]+([0-9]+[ \t]*,[ \t]*[0-9]+[ \t]*,[ \t]*[0-9]+[ \t]*,[ \t]*[0-9]+)")
  string(REGEX REPLACE "[ \t]" "" fields "${fields}")
  string(REPLACE "," "." dotted "${fields}")
  set(LEXSIEVE_${kind}_FIELDS "${fields}")
  set(LEXSIEVE_${kind} "${dotted}")
endforeach()
lexsieve_rc_field(LEXSIEVE_COMPANY "VALUE \"CompanyName\", \"([^\"]*)\"")
lexsieve_rc_field(LEXSIEVE_COPYRIGHT "VALUE \"LegalCopyright\", \"([^\"]*)\"")

# lexsieve_version_block(TARGET DESCRIPTION FILETYPE): VFT_APP or VFT_DLL.
function(lexsieve_version_block target description file_type)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(prefix ${target} PREFIX)
  if(NOT prefix)
    set(prefix "")
  endif()
  if(file_type STREQUAL "VFT_APP")
    set(suffix .exe)
  else()
    set(suffix .dll)
  endif()
  set(original_filename "${prefix}${name}${suffix}")
  set(internal_name "${name}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_block.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()
