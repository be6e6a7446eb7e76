# The harness for programs in real windows under Xvfb, shared by the window tests (tests/e2e)
# and the Windows program's tests under Wine (tests/windows): defined by whichever comes first.
include_guard(GLOBAL)
find_package(GTest REQUIRED)
find_package(X11 REQUIRED)

# Processes, temporary folders, Xvfb with a window manager, programs' windows with their focus
# and keys, screenshots, a connection of the test's own for keys and damage reports, Wayland
# compositors nested on Xvfb; for any end-to-end test.
add_library(desktop_harness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_dir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_managers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_compositors.cpp)
target_link_libraries(desktop_harness PUBLIC platform_scale odhad_options X11::X11)

# What a window shows and which codes its keys give, checked the same way for every backend.
add_library(window_checks STATIC ${CMAKE_CURRENT_LIST_DIR}/window_checks.cpp)
target_link_libraries(window_checks PUBLIC desktop_harness GTest::gtest)
# The key cases that every backend's tests run, and where the picture goes on each screen.
target_compile_definitions(window_checks PRIVATE
  ODHAD_KEY_CASES="${CMAKE_CURRENT_LIST_DIR}/../key_cases.txt"
  ODHAD_FIT_CASES="${CMAKE_CURRENT_LIST_DIR}/../fit_picture_cases.txt")
