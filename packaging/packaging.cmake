# Installation as a desktop program (program, menu entry, icons, AppStream metainfo, manual page,
# Debian documentation) and the .deb package made from it with CPack.
include(GNUInstallDirs)

set(ODHAD_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ODHAD_PACKAGING_OUT ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The program has no domain of its own: the reverse-DNS id is taken from the reserved .invalid
# name of the maintainer's address, so that it cannot be mistaken for anybody's real one.
set(ODHAD_APP_ID "invalid.odhad.Odhad" CACHE STRING "AppStream and desktop entry id")
set(ODHAD_MAINTAINER "Odhad developers <developers@odhad.invalid>")
# AppStream takes screenshots only as web addresses, and the project has no web host yet. Empty:
# the metainfo lists none. Set to where docs/*.png are published (https://...) to list them.
set(ODHAD_SCREENSHOT_BASE_URL "" CACHE STRING
    "Web address of the folder holding docs/*.png, for the AppStream screenshots (empty: none)")

# The Debian changelog is the one place of the release's version and date: the package, the
# metainfo and the manual page take them from its newest entry.
file(STRINGS ${ODHAD_PACKAGING_DIR}/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^odhad \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: the first line names no version: ${changelog_head}")
endif()
set(changelog_version ${CMAKE_MATCH_1})
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog is at ${changelog_version}, the project at "
                      "${PROJECT_VERSION}: add a changelog entry for the new version")
endif()
set(ODHAD_RELEASE_DATE "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    if(month LESS 0)
      message(FATAL_ERROR "packaging/changelog: unknown month in: ${line}")
    endif()
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    string(LENGTH "${day}" day_digits)
    string(LENGTH "${month}" month_digits)
    if(day_digits EQUAL 1)
      set(day "0${day}")
    endif()
    if(month_digits EQUAL 1)
      set(month "0${month}")
    endif()
    set(ODHAD_RELEASE_DATE "${year}-${month}-${day}")
    break()
  endif()
endforeach()
if(NOT ODHAD_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: the newest entry has no trailer line with a date")
endif()

# --- the program ----------------------------------------------------------------------------
# Immediate binding, as Debian's hardening asks of installed programs: the relocations can then
# be made read-only before the program starts.
target_link_options(odhad PRIVATE LINKER:-z,now)
install(TARGETS odhad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- desktop entry and metainfo -------------------------------------------------------------
# The metainfo for a screenshot address (empty: no screenshots), written to <dir>/<id>.metainfo.xml.
function(odhad_metainfo base dir)
  if(base)
    if(NOT base MATCHES "^https?://")
      message(FATAL_ERROR "ODHAD_SCREENSHOT_BASE_URL must be an http(s) address: ${base}")
    endif()
    string(REGEX REPLACE "/+$" "" base "${base}")
    configure_file(${ODHAD_PACKAGING_DIR}/screenshots.xml.in ${dir}/screenshots.xml @ONLY)
    file(READ ${dir}/screenshots.xml ODHAD_METAINFO_SCREENSHOTS)
  else()
    set(ODHAD_METAINFO_SCREENSHOTS "")
  endif()
  configure_file(${ODHAD_PACKAGING_DIR}/odhad.metainfo.xml.in ${dir}/${ODHAD_APP_ID}.metainfo.xml
                 @ONLY)
endfunction()
odhad_metainfo("${ODHAD_SCREENSHOT_BASE_URL}" ${ODHAD_PACKAGING_OUT})
# Only for the checks: the same with screenshots at a documentation address, so that the other
# form of the file is validated too.
odhad_metainfo("https://example.com/odhad/docs" ${ODHAD_PACKAGING_OUT}/with-screenshots)
configure_file(${ODHAD_PACKAGING_DIR}/odhad.desktop.in
               ${ODHAD_PACKAGING_OUT}/${ODHAD_APP_ID}.desktop @ONLY)
install(FILES ${ODHAD_PACKAGING_OUT}/${ODHAD_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ODHAD_PACKAGING_OUT}/${ODHAD_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- icons, drawn by the program's own graphics at build time ---------------------------------
# odhad_make_icon is one of the tools (tools/tools.cmake).
set(ODHAD_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_files)
foreach(size IN LISTS ODHAD_ICON_SIZES)
  set(icon ${ODHAD_PACKAGING_OUT}/icons/${size}x${size}/apps/${ODHAD_APP_ID}.png)
  # A sanitizer build runs the tool too; leak checking has nothing to say about it.
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ODHAD_PACKAGING_OUT}/icons/${size}x${size}/apps
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:odhad_make_icon> ${size} ${icon}
    DEPENDS odhad_make_icon
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND icon_files ${icon})
endforeach()

# --- manual page and Debian documentation, compressed as Debian wants them --------------------
find_program(ODHAD_GZIP gzip REQUIRED)
configure_file(${ODHAD_PACKAGING_DIR}/odhad.1 ${ODHAD_PACKAGING_OUT}/man/odhad.1 @ONLY)
# The same page in Czech, for the teachers and administrators whose system speaks it.
configure_file(${ODHAD_PACKAGING_DIR}/odhad.cs.1 ${ODHAD_PACKAGING_OUT}/man/cs/odhad.1 @ONLY)
# gzip -n: no name or time stamp inside, so that the same sources give the same package.
function(odhad_gzip input output)
  get_filename_component(dir ${output} DIRECTORY)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${input} ${plain}
    COMMAND ${ODHAD_GZIP} -9 -n -f ${plain}
    DEPENDS ${input}
    COMMENT "Compressing ${output}"
    VERBATIM)
endfunction()
odhad_gzip(${ODHAD_PACKAGING_OUT}/man/odhad.1 ${ODHAD_PACKAGING_OUT}/man/gz/odhad.1.gz)
odhad_gzip(${ODHAD_PACKAGING_OUT}/man/cs/odhad.1 ${ODHAD_PACKAGING_OUT}/man/gz/cs/odhad.1.gz)
odhad_gzip(${ODHAD_PACKAGING_DIR}/changelog ${ODHAD_PACKAGING_OUT}/doc/changelog.gz)
install(FILES ${ODHAD_PACKAGING_OUT}/man/gz/odhad.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ODHAD_PACKAGING_OUT}/man/gz/cs/odhad.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/cs/man1)
install(FILES ${ODHAD_PACKAGING_DIR}/copyright ${ODHAD_PACKAGING_OUT}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(odhad_packaging_files ALL
  DEPENDS ${icon_files} ${ODHAD_PACKAGING_OUT}/man/gz/odhad.1.gz
          ${ODHAD_PACKAGING_OUT}/man/gz/cs/odhad.1.gz
          ${ODHAD_PACKAGING_OUT}/doc/changelog.gz)

# --- the .deb ---------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME odhad)
set(CPACK_PACKAGE_VENDOR "Odhad developers")
set(CPACK_PACKAGE_CONTACT "${ODHAD_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drill program for estimating parts of a whole")
# Debian shows the description as it stands: lines shorter than 80 columns, paragraphs apart.
set(CPACK_PACKAGE_DESCRIPTION [[
Odhad is a drill program for school pupils who learn to read and estimate
parts of a whole. The pupil chooses decimal numbers, percentages or fractions
and then gets one task after another: set a bar or a pie to a shown value
with the arrow keys, or type the share that a bar or a pie shows. Every
answer is scored by its deviation in percentage points.

The program runs full screen in a 640x480, 16-colour picture, is used with
the keyboard alone and speaks Czech.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ODHAD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# The package checks are tests (tests/package.cmake).
