# The build's own tools, on the headless backend: the README's screenshots, and the icons that
# the package, the Windows program and the page are given, drawn by the program's graphics.

# Renders the program's screens to PNG files (README screenshots): odhad_screenshots <dir>
add_executable(odhad_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots.cpp)
target_link_libraries(odhad_screenshots PRIVATE odhad_headless_driver)

# Draws the program's icon at one size as a PNG: odhad_make_icon [--maskable] <size> <file.png>
add_executable(odhad_make_icon EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/make_icon.cpp)
target_link_libraries(odhad_make_icon PRIVATE platform_headless odhad_assets odhad_options)

# Packs PNG icons into one .ico for the Windows program: odhad_make_ico <out.ico> <png>...
add_executable(odhad_make_ico EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/make_ico.cpp)
target_link_libraries(odhad_make_ico PRIVATE odhad_options)
