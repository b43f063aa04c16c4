# Builds the module a second time, from the same sources in a directory of its own, and compares
# the file byte for byte with the first build. Both take their dates from SOURCE_DATE_EPOCH.
#   cmake -DSOURCE=<sources> -DBUILT=<first Lexsieve.dll> -DWORK=<directory> -DTOOLCHAIN=<file>
#         -DBUILD_TYPE=<type> -DGENERATOR=<generator> [-DTARGET=<module target>]
#         -P rebuild_and_compare.cmake
# TARGET is Lexsieve unless given.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR
          "SOURCE_DATE_EPOCH is not set: the build date would be today's; run ./dev test")
endif()

if(NOT DEFINED TARGET)
  set(TARGET Lexsieve)
endif()

file(REMOVE_RECURSE "${WORK}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -G "${GENERATOR}"
          "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
  OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configuring the second build in ${WORK} failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}" --target ${TARGET}
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the second build failed:\n${log}")
endif()

get_filename_component(name "${BUILT}" NAME)
set(second "${WORK}/${name}")
file(READ "${BUILT}" first_bytes HEX)
file(READ "${second}" second_bytes HEX)
string(LENGTH "${first_bytes}" first_length)
string(LENGTH "${second_bytes}" second_length)
if(NOT first_length EQUAL second_length)
  math(EXPR first_length "${first_length} / 2")
  math(EXPR second_length "${second_length} / 2")
  message(FATAL_ERROR
          "got ${second_length} bytes in ${second}, expected ${first_length} as in ${BUILT}")
endif()
if(NOT first_bytes STREQUAL second_bytes)
  # Name the first differing byte, which tells the header field or section to look at.
  set(at 0)
  while(at LESS first_length)
    string(SUBSTRING "${first_bytes}" ${at} 2 a)
    string(SUBSTRING "${second_bytes}" ${at} 2 b)
    if(NOT a STREQUAL b)
      break()
    endif()
    math(EXPR at "${at} + 2")
  endwhile()
  math(EXPR offset "${at} / 2" OUTPUT_FORMAT HEXADECIMAL)
  message(FATAL_ERROR "${second} differs from ${BUILT}, first at file offset ${offset}: "
                      "got 0x${b}, expected 0x${a}")
endif()
file(REMOVE_RECURSE "${WORK}")
math(EXPR second_length "${second_length} / 2")
message(STATUS "${name}: the same ${second_length} bytes in both builds")
