# Each floor of core compiles against an include folder that shows only its own and the lower
# floors' headers, so an include that climbs a floor does not build. A quoted include is also looked
# for beside the file that writes it, though, which that folder cannot stop ("../app/app.h" from
# core/tab would build). So every quoted include in core names its header from the top, "core/...".
#
# cmake -DCORE_DIR=<src/core> -P core_includes_test.cmake; fails with every include that does not.

file(GLOB_RECURSE sources "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp" "${CORE_DIR}/*.h.in")
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"core/")
      file(RELATIVE_PATH shown "${CORE_DIR}" "${source}")
      string(APPEND found "\n  core/${shown}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Includes in core that do not name their header from the top (\"core/...\"):${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of core read; every quoted include names its header from the top")
