# The browser tests: odhad.html, built by platform/web/driver.cmake, driven in headless Chromium by
# playwright-core (ctest -L web).
find_program(ODHAD_CHROMIUM NAMES chromium chromium-browser)
find_program(ODHAD_NODE node)
find_program(ODHAD_NPM npm)
if(NOT ODHAD_CHROMIUM OR NOT ODHAD_NODE OR NOT ODHAD_NPM)
  odhad_left_out("The browser tests of odhad.html" "Chromium, node or npm not found")
  return()
endif()
# playwright-core, at the version pinned in tests/web/package.json, needs Node.js 18 or newer
# (Debian 12's own).
execute_process(COMMAND ${ODHAD_NODE} --version OUTPUT_VARIABLE ODHAD_NODE_VERSION
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REGEX REPLACE "^v" "" ODHAD_NODE_VERSION "${ODHAD_NODE_VERSION}")
if(ODHAD_NODE_VERSION VERSION_LESS 18)
  odhad_left_out("The browser tests of odhad.html" "Node.js ${ODHAD_NODE_VERSION} is older than 18")
  return()
endif()
enable_testing()

# The screens the page must show, rendered by the same program on the headless backend.
add_executable(odhad_web_reference ${CMAKE_CURRENT_LIST_DIR}/reference_screens.cpp)
target_link_libraries(odhad_web_reference PRIVATE odhad_headless_driver)

# playwright-core at the version in the lock file, installed in the build tree; it drives the
# Chromium found above and downloads no browser.
set(ODHAD_WEB_TESTS_DIR ${CMAKE_BINARY_DIR}/web-tests)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package.json ${ODHAD_WEB_TESTS_DIR}/package.json COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package-lock.json ${ODHAD_WEB_TESTS_DIR}/package-lock.json COPYONLY)
add_custom_command(
  OUTPUT ${ODHAD_WEB_TESTS_DIR}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
          ${ODHAD_NPM} ci --no-audit --no-fund --prefer-offline
  DEPENDS ${ODHAD_WEB_TESTS_DIR}/package-lock.json
  WORKING_DIRECTORY ${ODHAD_WEB_TESTS_DIR}
  COMMENT "Installing playwright-core for the browser tests"
  VERBATIM)
add_custom_target(odhad_web_test_modules
  DEPENDS ${ODHAD_WEB_TESTS_DIR}/node_modules/.package-lock.json)

# Whatever ctest runs, the page, the reference tool and the test modules are up to date first.
# With a job for every core (the inner build shares them).
cmake_host_system_information(RESULT ODHAD_TEST_BUILD_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
add_test(NAME web.prepare
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --parallel ${ODHAD_TEST_BUILD_JOBS}
                 --target odhad_web odhad_web_app odhad_web_reference odhad_web_test_modules)
set_tests_properties(web.prepare PROPERTIES FIXTURES_SETUP odhad_web LABELS web TIMEOUT 900)

foreach(name screens play page touch app performance)
  add_test(NAME web.${name}
           COMMAND ${ODHAD_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/${name}.test.mjs)
  set_tests_properties(web.${name} PROPERTIES
    FIXTURES_REQUIRED odhad_web
    LABELS web
    TIMEOUT 180
    ENVIRONMENT
      "ODHAD_HTML=${ODHAD_WEB_HTML};ODHAD_CHROMIUM=${ODHAD_CHROMIUM};ODHAD_NODE_MODULES=${ODHAD_WEB_TESTS_DIR}/node_modules;ODHAD_REFERENCE=$<TARGET_FILE:odhad_web_reference>;ODHAD_WEB_TMP=${ODHAD_WEB_TESTS_DIR}/tmp")
endforeach()
# The page's placement rule against the table of the C++ rule; node alone, no page or browser.
add_test(NAME web.fit_picture
         COMMAND ${ODHAD_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/fit_picture.test.mjs)
set_tests_properties(web.fit_picture PROPERTIES LABELS web TIMEOUT 60)

# The folder for a web server, and the script that writes it, for the test's changed builds.
set_property(TEST web.app APPEND PROPERTY ENVIRONMENT
  "ODHAD_APP_DIR=${ODHAD_WEB_APP_DIR}" "ODHAD_APP_ICONS=${ODHAD_WEB_APP_ICONS}"
  "ODHAD_APP_SCRIPT=${ODHAD_WEB_APP_SCRIPT}" "ODHAD_CMAKE=${CMAKE_COMMAND}")
# Measured alone, so that other tests do not take the machine it measures; its limits on time
# make it a perf test, which the README's test command leaves out.
set_tests_properties(web.performance PROPERTIES RUN_SERIAL TRUE LABELS "web;perf")
