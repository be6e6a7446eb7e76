# The browser version beside the native build, where emscripten is installed:
#     cmake --build build --target odhad_web        ->  build/web/odhad.html
#     cmake --build build --target odhad_web_app    ->  build/web/app/, the same page to install
#                                                       from a web server (platform/web/app)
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
include(${CMAKE_SOURCE_DIR}/cmake/inner_build.cmake)
odhad_inner_build_command(ODHAD_WEB_BUILD ${ODHAD_WEB_DIR})
add_custom_target(odhad_web
  COMMAND ${ODHAD_WEB_BUILD}
  DEPENDS ${ODHAD_WEB_DIR}/CMakeCache.txt
  BYPRODUCTS ${ODHAD_WEB_HTML}
  COMMENT "Building the browser version ${ODHAD_WEB_HTML}"
  USES_TERMINAL
  VERBATIM)

# --- the folder for a web server: index.html, manifest, icons, service worker ------------------
set(ODHAD_WEB_APP_DIR ${ODHAD_WEB_DIR}/app)
set(ODHAD_WEB_APP_ICONS ${CMAKE_BINARY_DIR}/web-app-icons)
set(ODHAD_WEB_APP_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/make_app.cmake)
set(app_icons)
# iOS cuts the home screen icon to its own rounded square: the opaque one, as for maskable.
foreach(icon "192;icon-192" "512;icon-512" "--maskable;192;icon-maskable-192"
             "--maskable;512;icon-maskable-512" "--maskable;180;apple-touch-icon")
  list(POP_BACK icon name)
  set(png ${ODHAD_WEB_APP_ICONS}/${name}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ODHAD_WEB_APP_ICONS}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:odhad_make_icon> ${icon} ${png}
    DEPENDS odhad_make_icon
    COMMENT "Drawing the web app's icon ${name}.png"
    VERBATIM)
  list(APPEND app_icons ${png})
endforeach()
file(GLOB app_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/app/*)
# odhad_web always runs the inner build, so this always looks at the page it leaves; the script
# replaces only the files that changed.
add_custom_target(odhad_web_app
  COMMAND ${CMAKE_COMMAND} -DODHAD_HTML=${ODHAD_WEB_HTML} -DODHAD_APP_ICONS=${ODHAD_WEB_APP_ICONS}
          -DODHAD_APP_DIR=${ODHAD_WEB_APP_DIR} -P ${ODHAD_WEB_APP_SCRIPT}
  DEPENDS ${app_icons} ${app_sources} ${ODHAD_WEB_APP_SCRIPT}
  BYPRODUCTS ${ODHAD_WEB_APP_DIR}/index.html ${ODHAD_WEB_APP_DIR}/sw.js
  COMMENT "Writing the web app's folder ${ODHAD_WEB_APP_DIR}"
  VERBATIM)
add_dependencies(odhad_web_app odhad_web)

# Its tests are in tests/web (tests/web/browser_tests.cmake).
