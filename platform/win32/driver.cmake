# The Windows program beside the native build, where mingw-w64 is installed:
#     cmake --build build --target odhad_windows
#         ->  build/windows/odhad.exe, build/windows/odhad-<version>-windows.zip
# It is a cross configure of this same source tree in build/windows with
# cmake/mingw-w64-x86_64.cmake (platform/win32/win32.cmake); the icon is drawn here first by the
# program's own graphics. Where Wine is found too, the tests run the exe under Wine on Xvfb
# (tests/windows, ctest -L windows).

find_program(ODHAD_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix)
find_program(ODHAD_MINGW_WINDRES NAMES x86_64-w64-mingw32-windres)
if(NOT ODHAD_MINGW_CXX OR NOT ODHAD_MINGW_WINDRES)
  string(CONCAT why "mingw-w64 (x86_64-w64-mingw32-g++-posix and windres, package "
         "g++-mingw-w64-x86-64-posix) not found")
  if(ODHAD_BUILD_TESTS)
    odhad_left_out("The Windows program (odhad_windows) and its tests under Wine" "${why}")
  else()
    message(STATUS "${why}: no Windows program (odhad_windows)")
  endif()
  return()
endif()

set(ODHAD_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(ODHAD_WINDOWS_EXE ${ODHAD_WINDOWS_DIR}/odhad.exe)
set(ODHAD_WINDOWS_PROBE ${ODHAD_WINDOWS_DIR}/odhad_probe.exe)
set(ODHAD_WINDOWS_ZIP ${ODHAD_WINDOWS_DIR}/odhad-${PROJECT_VERSION}-windows.zip)

# --- the icon: the same drawing as the desktop icons, packed into one .ico ------------------
# odhad_make_icon and odhad_make_ico are tools (tools/tools.cmake).
set(ODHAD_WINDOWS_ICON_DIR ${CMAKE_BINARY_DIR}/windows-icon)
set(ODHAD_WINDOWS_ICON ${ODHAD_WINDOWS_ICON_DIR}/odhad.ico)
set(ico_pngs)
foreach(size 16 20 24 32 40 48 64 256)
  list(APPEND ico_pngs ${ODHAD_WINDOWS_ICON_DIR}/${size}.png)
endforeach()
set(draw_commands)
foreach(png IN LISTS ico_pngs)
  get_filename_component(size ${png} NAME_WE)
  list(APPEND draw_commands COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
       $<TARGET_FILE:odhad_make_icon> ${size} ${png})
endforeach()
add_custom_command(
  OUTPUT ${ODHAD_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ODHAD_WINDOWS_ICON_DIR}
  ${draw_commands}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:odhad_make_ico> ${ODHAD_WINDOWS_ICON} ${ico_pngs}
  DEPENDS odhad_make_icon odhad_make_ico
  COMMENT "Drawing the Windows program's icon"
  VERBATIM)
add_custom_target(odhad_windows_icon DEPENDS ${ODHAD_WINDOWS_ICON})

# --- the cross build ------------------------------------------------------------------------
# Configured once; from then on the inner build notices changes to the CMake files by itself.
add_custom_command(
  OUTPUT ${ODHAD_WINDOWS_DIR}/CMakeCache.txt
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${ODHAD_WINDOWS_DIR}
          -G ${CMAKE_GENERATOR} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
          -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
          -DCMAKE_BUILD_TYPE=Release -DODHAD_WIN32_ICON=${ODHAD_WINDOWS_ICON}
  COMMENT "Configuring the Windows program in ${ODHAD_WINDOWS_DIR}"
  VERBATIM)
include(${CMAKE_SOURCE_DIR}/cmake/inner_build.cmake)
odhad_inner_build_command(ODHAD_WINDOWS_BUILD ${ODHAD_WINDOWS_DIR})
add_custom_target(odhad_windows
  COMMAND ${ODHAD_WINDOWS_BUILD}
  DEPENDS ${ODHAD_WINDOWS_DIR}/CMakeCache.txt ${ODHAD_WINDOWS_ICON}
  BYPRODUCTS ${ODHAD_WINDOWS_EXE} ${ODHAD_WINDOWS_PROBE} ${ODHAD_WINDOWS_ZIP}
  COMMENT "Building the Windows program ${ODHAD_WINDOWS_EXE}"
  USES_TERMINAL
  VERBATIM)

# Its tests are in tests/windows.
