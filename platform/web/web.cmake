# The browser version, in an emscripten configure: the program with the web backend as one
# self-contained page, odhad.html, that works offline and from file://.

set(ODHAD_WEB_JS ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/backend_web.js)
# The page around the program, with the version, the licence (the page is copied on its own)
# and the key pad's script written into it.
set(ODHAD_WEB_KEYPAD ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/keypad.js)
file(READ ${ODHAD_WEB_KEYPAD} ODHAD_KEYPAD_SCRIPT)
# The placement rule of the picture, in the page's script.
set(ODHAD_WEB_FIT ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/fit_picture.js)
file(READ ${ODHAD_WEB_FIT} ODHAD_FIT_SCRIPT)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ODHAD_LICENSE_TEXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${ODHAD_WEB_KEYPAD} ${ODHAD_WEB_FIT} ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
# The help the page offers beside the picture: the page's part of the help for pupils and
# teachers (assets/navod.txt), whose other part is the Windows zip's CTIMNE.txt.
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/help_text.cmake)
odhad_help_text(page help)
string(CONFIGURE "${help}" help @ONLY)
string(REPLACE "&" "&amp;" help "${help}")
string(REPLACE "<" "&lt;" help "${help}")
string(REPLACE ">" "&gt;" help "${help}")
string(STRIP "${help}" ODHAD_HELP_TEXT)
set(ODHAD_WEB_SHELL ${CMAKE_CURRENT_BINARY_DIR}/shell.html)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/platform/web/shell.html ${ODHAD_WEB_SHELL} @ONLY)

add_library(platform_web STATIC platform/web/backend_web.cpp)
target_link_libraries(platform_web PUBLIC platform_common odhad_options)
target_link_options(platform_web INTERFACE "SHELL:--js-library ${ODHAD_WEB_JS}")
set_property(TARGET platform_web APPEND PROPERTY INTERFACE_LINK_DEPENDS ${ODHAD_WEB_JS})

# odhad_page, not odhad_web: that is the native build's target that runs this build.
add_executable(odhad_page app/main.cpp)
target_link_libraries(odhad_page PRIVATE odhad_core platform_web)
set_target_properties(odhad_page PROPERTIES OUTPUT_NAME odhad SUFFIX .html
                                            LINK_DEPENDS ${ODHAD_WEB_SHELL})
target_link_options(odhad_page PRIVATE
  -O2
  -g0 # whatever the build type: debug info would only make the page larger
  # The program's blocking key loops unwind to the browser while they wait.
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=odhad_web_wait
  # Waits are reached by direct calls only (the key loops call the key wait): no function that is
  # called through a pointer is made ready to unwind, which keeps the drawing as fast as without.
  -sASYNCIFY_IGNORE_INDIRECT=1
  # The end of main is the end of the program, which the page then reports.
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  # One file: the wasm is embedded in the page, which fetches nothing.
  -sSINGLE_FILE=1
  # Minifying would need htmlmin, which is not installed; the page is small anyway.
  -sMINIFY_HTML=0
  "SHELL:--shell-file ${ODHAD_WEB_SHELL}")

# Debian's emscripten finds the JavaScript modules of its optimiser (acorn, terser) only through
# NODE_PATH.
set(ODHAD_WEB_NODE_PATH /usr/share/nodejs CACHE PATH "Where emcc's node finds acorn and terser")
if(IS_DIRECTORY ${ODHAD_WEB_NODE_PATH})
  set_property(TARGET odhad_page PROPERTY CXX_LINKER_LAUNCHER
               ${CMAKE_COMMAND} -E env --modify NODE_PATH=path_list_prepend:${ODHAD_WEB_NODE_PATH})
endif()
