# Makes the Wine prefix that the tests copy: cmake -DWINE=... -DWINESERVER=... -DPREFIX=... -P
# Done once per test run, as a fresh prefix takes the better part of half a minute.
# The tests' copies of an earlier run go with it.
file(REMOVE_RECURSE ${PREFIX} ${PREFIX}-copies)
# No display: nothing to show while Wine sets itself up. No Mono or Gecko either: the program
# needs neither, and Wine would otherwise look for them.
set(env ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY WINEPREFIX=${PREFIX}
        WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
execute_process(COMMAND ${env} ${WINE} wineboot --init RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 240)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot --init failed (${result}):\n${out}")
endif()
# The registry is written when the server ends.
execute_process(COMMAND ${env} ${WINESERVER} --wait RESULT_VARIABLE result TIMEOUT 60)
if(NOT EXISTS ${PREFIX}/system.reg OR NOT EXISTS ${PREFIX}/drive_c/windows)
  message(FATAL_ERROR "wineboot made no prefix in ${PREFIX}:\n${out}")
endif()
