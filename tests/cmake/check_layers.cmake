# The layers of the source tree, from the includes of every source and header:
#   cmake -DSOURCE_DIR=<source folder> -P check_layers.cmake
# - the program's layers go one way, app -> exercises -> scoring -> platform, and nothing includes
#   upwards but the shared app/program_state.h;
# - nothing in platform/ includes app/, exercises/, scoring/, tools/ or tests/;
# - a backend (a folder of platform/) includes none of the platform's internals, but the headless
#   one, which resets them for the tests;
# - nothing outside tests/ includes tests/.
# Each include that breaks a rule is named; any one makes the check fail.

cmake_minimum_required(VERSION 3.25)

set(allowed_app app exercises scoring platform assets)
set(allowed_exercises exercises scoring platform assets)
set(allowed_scoring scoring platform assets)
set(allowed_platform platform)
set(allowed_tools app exercises scoring platform assets tools bench)
set(allowed_bench ${allowed_tools})
set(allowed_fuzz ${allowed_tools})
# The platform's own headers that only its shared sources use.
set(internals platform/graph_internal.h)

set(broken "")
foreach(layer app exercises scoring platform tools bench fuzz)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*.cpp
       ${SOURCE_DIR}/${layer}/*.h)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+" top "${header}")
      if(NOT header MATCHES "/")
        continue() # a header beside the file (generated ones)
      endif()
      set(ok FALSE)
      if(top IN_LIST allowed_${layer})
        set(ok TRUE)
      elseif(header STREQUAL "app/program_state.h" AND layer MATCHES "^(exercises|scoring)$")
        set(ok TRUE)
      endif()
      # A backend: a folder of its own in platform/.
      if(ok AND file MATCHES "^platform/[^/]+/" AND NOT file MATCHES "^platform/headless/" AND
         header IN_LIST internals)
        set(ok FALSE)
      endif()
      if(NOT ok)
        string(APPEND broken "\n  ${file} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(broken)
  message(FATAL_ERROR "Includes against the layers:${broken}")
endif()
message(STATUS "The layers hold")
