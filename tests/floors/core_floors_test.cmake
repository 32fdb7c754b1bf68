# Whether the floors of core refuse what climbs: the fixture (fixture/), a ground floor and a top
# floor, configured and built once for each case below; each must fail, with its own message. The
# cases share one build folder, so only the first one looks for the compiler.
#
# cmake -DFIXTURE=<fixture> -DWORK=<folder> -DGENERATOR=<generator> -DMAKE_PROGRAM=<program>
#       -DCXX=<compiler> -P core_floors_test.cmake

# what climbs | GROUND_LINKS | what the output says (runs of blanks read as one space)
set(cases
  "a header that no source of its floor includes|-|climbing\\.h:[0-9]+:[0-9]+: fatal error: core/top/top\\.h: No such file or directory"
  "a link to the floor above|vrel_core_top|vrel_core_ground links vrel_core_top: a floor of core links only the floors below it"
  "a link to a library outside core|vrel_outside|vrel_core_ground links vrel_outside: a floor of core links only the floors below it")

file(REMOVE_RECURSE "${WORK}")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 climb)
  list(GET case 1 links)
  list(GET case 2 expected)
  if(links STREQUAL "-")
    set(links "")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${FIXTURE}" -B "${WORK}" -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
            "-DCMAKE_CXX_COMPILER=${CXX}" "-DGROUND_LINKS=${links}"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK}"
                    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  if(NOT failed OR NOT flat MATCHES "${expected}")
    string(APPEND failures "\n${climb}: expected a failure saying \"${expected}\", got:\n${output}")
  else()
    message(STATUS "${climb}: refused")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "The floors let something climb:${failures}")
endif()
