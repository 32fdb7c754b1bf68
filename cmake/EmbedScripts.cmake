# Turns page-side scripts into a C++ header at build time, so they stay real .js files in the tree:
#   cmake -DOUTPUT=<header> -DINPUTS=<a.js|b.js> -DNAMESPACE=<ns> -DORIGIN=<folder> -P EmbedScripts.cmake
# Each file becomes `inline constexpr char NAME_JS[]` (NAME from the file name in upper case), a
# NUL-terminated byte array, in namespace NAMESPACE.
set(content "#pragma once\n// Generated from ${ORIGIN} at build time; edit the .js files instead.\n\nnamespace ${NAMESPACE} {\n")
string(REPLACE "|" ";" input_files "${INPUTS}")
foreach(input IN LISTS input_files)
  get_filename_component(stem "${input}" NAME_WE)
  string(TOUPPER "${stem}" name)
  file(READ "${input}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND content "\ninline constexpr char ${name}_JS[] = {${bytes}0x00};\n")
endforeach()
string(APPEND content "\n} // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
