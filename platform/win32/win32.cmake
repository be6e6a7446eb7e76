# The Windows program, cross-built with mingw-w64 (see cmake/mingw-w64-x86_64.cmake):
#     odhad.exe               the program, one file, no DLLs beyond the system's own
#     odhad_probe.exe         a probe on the same backend for the tests under Wine
#     odhad-<version>-windows.zip   the program, a short Czech read-me and the licence
# ODHAD_WIN32_ICON names the .ico drawn by the native build (platform/win32/driver.cmake does
# that).

set(ODHAD_WIN32_ICON "" CACHE FILEPATH "The program's icon (.ico), drawn by the native build")

add_library(platform_win32 STATIC ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/backend_win32.cpp)
target_link_libraries(platform_win32 PUBLIC platform_common odhad_options user32 gdi32)

# Everything static, the C++ runtime and the threads library too: the exe runs from a USB stick.
add_library(odhad_win32_static INTERFACE)
target_link_options(odhad_win32_static INTERFACE -static -static-libgcc -static-libstdc++)

# --- resources: icon, version information, manifest -----------------------------------------
set(ODHAD_WIN32_OUT ${CMAKE_CURRENT_BINARY_DIR}/win32)
set(ODHAD_WIN32_ZIP_DIR ${ODHAD_WIN32_OUT}/zip) # what the zip holds, as it holds it
string(REPLACE "." "," ODHAD_RC_VERSION_COMMAS "${PROJECT_VERSION}.0")
set(ODHAD_RC_VERSION "${PROJECT_VERSION}.0")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/odhad.manifest
               ${ODHAD_WIN32_OUT}/odhad.manifest @ONLY)
set(ODHAD_RC_MANIFEST ${ODHAD_WIN32_OUT}/odhad.manifest)
# The licence as the zip holds it (LICENSE.txt, below).
set(ODHAD_RC_LICENSE ${ODHAD_WIN32_ZIP_DIR}/LICENSE.txt)
if(ODHAD_WIN32_ICON)
  set(ODHAD_RC_ICON_LINE "1 ICON \"${ODHAD_WIN32_ICON}\"")
else()
  message(STATUS "ODHAD_WIN32_ICON not set: odhad.exe gets no icon")
  set(ODHAD_RC_ICON_LINE "")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/odhad.rc.in ${ODHAD_WIN32_OUT}/odhad.rc
               @ONLY)
set(ODHAD_RC_DEPENDS ${ODHAD_RC_MANIFEST} ${ODHAD_RC_LICENSE})
if(ODHAD_WIN32_ICON)
  list(APPEND ODHAD_RC_DEPENDS ${ODHAD_WIN32_ICON})
endif()
set_source_files_properties(${ODHAD_WIN32_OUT}/odhad.rc PROPERTIES
  OBJECT_DEPENDS "${ODHAD_RC_DEPENDS}")

# --- the program ----------------------------------------------------------------------------
add_executable(odhad WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp ${ODHAD_WIN32_OUT}/odhad.rc)
target_link_libraries(odhad PRIVATE odhad_core platform_win32 odhad_win32_static)
# No symbols: a smaller file for the USB stick.
target_link_options(odhad PRIVATE -s)

include(${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/probe.cmake) # odhad_probe.exe, for the tests

# --- the zip for teachers -------------------------------------------------------------------
set(ODHAD_WIN32_ZIP ${CMAKE_CURRENT_BINARY_DIR}/odhad-${PROJECT_VERSION}-windows.zip)
# Windows' Notepad wants CRLF line ends; the Czech read-me also starts with UTF-8's byte-order
# mark, without which Notepad before Windows 10 1903 reads it in the ANSI code page.
# The read-me is the zip's part of the help for pupils and teachers (assets/navod.txt).
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/help_text.cmake)
odhad_help_text(zip ODHAD_WIN32_README)
string(ASCII 239 187 191 ODHAD_UTF8_BOM)
file(CONFIGURE OUTPUT ${ODHAD_WIN32_ZIP_DIR}/CTIMNE.txt CONTENT "${ODHAD_UTF8_BOM}${ODHAD_WIN32_README}"
     @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${ODHAD_WIN32_ZIP_DIR}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
add_custom_command(
  OUTPUT ${ODHAD_WIN32_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:odhad> ${ODHAD_WIN32_ZIP_DIR}/odhad.exe
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ODHAD_WIN32_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ODHAD_WIN32_ZIP} --format=zip
          odhad.exe CTIMNE.txt LICENSE.txt
  WORKING_DIRECTORY ${ODHAD_WIN32_ZIP_DIR}
  DEPENDS odhad ${ODHAD_WIN32_ZIP_DIR}/CTIMNE.txt ${ODHAD_WIN32_ZIP_DIR}/LICENSE.txt
  COMMENT "Packing ${ODHAD_WIN32_ZIP}"
  VERBATIM)
add_custom_target(odhad_zip ALL DEPENDS ${ODHAD_WIN32_ZIP})
