# The floors of core: one library per folder, declared from the ground up, each linked only to
# the floors declared before it and compiled against an include folder that shows its own folder
# and theirs, nothing else. What the build checks, so that nothing climbs a floor:
# - a source or a header that includes a higher floor's header fails to build ("No such file or
#   directory"): every header is also compiled alone, since a header that no source of its own
#   floor includes would otherwise be compiled only by the floors above, which see it all;
# - configuring fails when a floor links anything of the project's but a lower floor.
# The functions work in the folder that calls them: FOLDER is a folder beside its CMakeLists.txt.
include_guard(GLOBAL)

set(VREL_FLOORS_DIR "${CMAKE_BINARY_DIR}/floors")

# vrel_core_floor(FOLDER [LOWER_FLOOR...]): the library vrel_core_FOLDER of FOLDER's sources,
# linked PUBLIC to the floors named (and so to theirs), and compiled with an include folder that
# holds FOLDER and every floor below it, nothing else. The floor stands above every floor declared
# before it.
function(vrel_core_floor folder)
  set(name vrel_core_${folder})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  add_library(${name} STATIC ${sources})
  set(visible ${folder})
  foreach(lower IN LISTS ARGN)
    target_link_libraries(${name} PUBLIC vrel_core_${lower})
    # A floor not declared yet stands above this one: the link check refuses it.
    if(TARGET vrel_core_${lower})
      get_target_property(lower_visible vrel_core_${lower} VREL_VISIBLE_FOLDERS)
      list(APPEND visible ${lower_visible})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES visible)
  list(SORT visible)
  set_target_properties(${name} PROPERTIES VREL_VISIBLE_FOLDERS "${visible}")
  set(stage "${VREL_FLOORS_DIR}/${folder}")
  file(REMOVE_RECURSE "${stage}")
  file(MAKE_DIRECTORY "${stage}/core")
  foreach(seen IN LISTS visible)
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${seen}" "${stage}/core/${seen}" SYMBOLIC)
  endforeach()
  target_include_directories(${name} PRIVATE "${stage}")
  target_link_libraries(${name} PRIVATE vrel_warnings)
  vrel_core_floor_headers(${folder})
  set_property(GLOBAL APPEND PROPERTY VREL_CORE_FLOOR_LIBRARIES ${name})
endfunction()

# vrel_core_floor_headers(FOLDER): vrel_core_FOLDER_headers, which compiles each header of FOLDER
# once, alone in a translation unit of its own, against the floor's include folder and with the
# floor's usage requirements, as a source of the floor would be. A header that climbs, or that
# needs another header included before it, fails there. Nothing of these units is linked or run,
# so they are compiled without optimisation or debug information.
function(vrel_core_floor_headers folder)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
  if(NOT headers)
    return()
  endif()
  set(units "")
  foreach(header IN LISTS headers)
    # Written only when its text changes, so configuring again recompiles none of them.
    set(unit "${CMAKE_CURRENT_BINARY_DIR}/header-units/${header}.cpp")
    file(CONFIGURE OUTPUT "${unit}" CONTENT "#include \"core/${header}\"\n" @ONLY)
    list(APPEND units "${unit}")
  endforeach()
  set(name vrel_core_${folder}_headers)
  add_library(${name} OBJECT ${units})
  target_include_directories(${name} PRIVATE "${VREL_FLOORS_DIR}/${folder}")
  target_link_libraries(${name} PRIVATE vrel_core_${folder} vrel_warnings)
  target_compile_options(${name} PRIVATE -O0 -g0)
endfunction()

# No floor links a library of the project's but a floor declared before it (and the warnings): a
# link up a floor would let the lower one build on the higher one's code, and what core needs of
# the platform it declares as an interface and is handed (the URL reader, the Host, the data
# protector, ...), so a link to a platform library or the shell would be a seam gone round.
# Checked once the whole project is read, so that a link added from any folder counts.
function(vrel_check_core_floor_links)
  get_property(floors GLOBAL PROPERTY VREL_CORE_FLOOR_LIBRARIES)
  set(below "")
  foreach(floor IN LISTS floors)
    get_target_property(links ${floor} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link MATCHES "^vrel_" AND NOT link STREQUAL "vrel_warnings" AND NOT link IN_LIST below)
        message(FATAL_ERROR "${floor} links ${link}: a floor of core links only the floors below it")
      endif()
    endforeach()
    list(APPEND below ${floor})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vrel_check_core_floor_links)
