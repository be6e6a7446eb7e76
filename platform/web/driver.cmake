# The browser version beside the native build, where emscripten is installed:
#     cmake --build build --target odhad_web        ->  build/web/odhad.html
# It is an emscripten configure of this same source tree in build/web (platform/web/web.cmake).
# Where Chromium and node are found too, the browser tests drive the page in headless Chromium
# (tests/web/browser_tests.cmake, ctest -L web).

find_program(ODHAD_EMCMAKE emcmake)
find_program(ODHAD_EMCC emcc)
if(NOT ODHAD_EMCMAKE OR NOT ODHAD_EMCC)
  if(ODHAD_BUILD_TESTS)
    odhad_left_out("The browser version (odhad_web) and its tests" "emscripten not found")
  else()
    message(STATUS "emscripten (emcmake, emcc) not found: no browser version (odhad_web)")
  endif()
  return()
endif()

set(ODHAD_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(ODHAD_WEB_HTML ${ODHAD_WEB_DIR}/odhad.html)

# Configured once; from then on the inner build notices changes to the CMake files by itself.
add_custom_command(
  OUTPUT ${ODHAD_WEB_DIR}/CMakeCache.txt
  COMMAND ${ODHAD_EMCMAKE} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${ODHAD_WEB_DIR}
          -G ${CMAKE_GENERATOR} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
          -DCMAKE_BUILD_TYPE=Release
  COMMENT "Configuring the browser version in ${ODHAD_WEB_DIR}"
  VERBATIM)
# A build tool started from a custom command gets no share of the outer one's jobs.
cmake_host_system_information(RESULT ODHAD_WEB_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
add_custom_target(odhad_web
  COMMAND ${CMAKE_COMMAND} --build ${ODHAD_WEB_DIR} --parallel ${ODHAD_WEB_JOBS}
  DEPENDS ${ODHAD_WEB_DIR}/CMakeCache.txt
  BYPRODUCTS ${ODHAD_WEB_HTML}
  COMMENT "Building the browser version ${ODHAD_WEB_HTML}"
  USES_TERMINAL
  VERBATIM)

# Its tests are in tests/web (tests/web/browser_tests.cmake).
