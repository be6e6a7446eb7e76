# In the Windows cross build (platform/win32/win32.cmake): the probe that the tests under Wine
# drive, the window probe's program on the Windows backend. It draws a known picture and prints
# the key codes it reads.
add_executable(odhad_probe WIN32 ${CMAKE_SOURCE_DIR}/tests/e2e/window_probe.cpp)
target_link_libraries(odhad_probe PRIVATE platform_win32 odhad_assets odhad_options
                      odhad_win32_static)
