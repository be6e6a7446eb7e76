# The harness for programs in real windows under Xvfb, shared by the window tests (tests/e2e)
# and the Windows program's tests under Wine (tests/windows): defined by whichever comes first.
include_guard(GLOBAL)
find_package(GTest REQUIRED)

# Xvfb, a window manager, programs in it, key events and screenshots; for any end-to-end test.
add_library(xvfb_session STATIC ${CMAKE_CURRENT_LIST_DIR}/xvfb_session.cpp)
target_link_libraries(xvfb_session PUBLIC platform_scale odhad_options)

# What a window shows and which codes its keys give, checked the same way for every backend.
add_library(window_checks STATIC ${CMAKE_CURRENT_LIST_DIR}/window_checks.cpp)
target_link_libraries(window_checks PUBLIC xvfb_session GTest::gtest)
# The key cases that every backend's tests run.
target_compile_definitions(window_checks PRIVATE
  ODHAD_KEY_CASES="${CMAKE_CURRENT_LIST_DIR}/../key_cases.txt")
