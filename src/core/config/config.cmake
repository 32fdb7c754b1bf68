# The generated configuration: build settings fixed into the program, and the default icon.
# Included by src/core/CMakeLists.txt, for the library vrel_core_config; paths are relative to
# this folder.

if(NOT VREL_QUIVRA_ORIGIN MATCHES "^https://[a-z0-9.-]+$")
  message(FATAL_ERROR "VREL_QUIVRA_ORIGIN must be https:// and a lower-case host, without port or path")
endif()
if(NOT VREL_UPDATE_HOST MATCHES "^[a-z0-9.-]+$")
  message(FATAL_ERROR "VREL_UPDATE_HOST must be a lower-case host name")
endif()
string(LENGTH "${VREL_UPDATE_PUBKEY}" vrel_pubkey_length)
if(NOT vrel_pubkey_length EQUAL 152)
  message(FATAL_ERROR "VREL_UPDATE_PUBKEY must be the 152-character base64 of a minisign public-key file")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${CMAKE_CURRENT_BINARY_DIR}/generated-config/core/config/build_settings.h" @ONLY)
target_include_directories(vrel_core_config PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated-config")

# The default window icon, smallest first.
set(VREL_ICON_FILES)
foreach(size 16 24 32 48 64 256)
  list(APPEND VREL_ICON_FILES "${CMAKE_SOURCE_DIR}/icons/icon-${size}.png")
endforeach()
set(VREL_ICON_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/default_icon_data.cpp")
add_custom_command(
  OUTPUT "${VREL_ICON_SOURCE}"
  COMMAND vrel_pagegen icons --output "${VREL_ICON_SOURCE}" ${VREL_ICON_FILES}
  DEPENDS vrel_pagegen ${VREL_ICON_FILES}
  COMMENT "Embedding the default window icon"
  VERBATIM)
target_sources(vrel_core_config PRIVATE "${VREL_ICON_SOURCE}")

# Nothing of the platform is linked here: URLs are read through the reader the App is given
# (core/util/url_reader.h), and main hands the packed pages and the update key to build_context
# as values.
