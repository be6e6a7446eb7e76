# The .deb's checks (ctest -L package), with the package's settings from packaging/packaging.cmake.
# Builds the package from this build tree into a scratch folder of its own (so that it cannot
# meet another run's or `make package`'s files), then checks it. A sanitizer build is not what
# is shipped, so it is not packaged.
if(NOT ODHAD_SANITIZE)
  odhad_missing_tools(missing_tools dpkg-deb dpkg-shlibdeps file lintian desktop-file-validate
                      appstreamcli)
  if(missing_tools)
    odhad_left_out("The package check" "${missing_tools} not found")
  else()
    add_test(NAME package_contents_and_lint
             COMMAND ${CMAKE_COMMAND} -E env CPACK=${CMAKE_CPACK_COMMAND}
                     ${ODHAD_PACKAGING_DIR}/check-package.sh --from-build ${CMAKE_BINARY_DIR})
    set_tests_properties(package_contents_and_lint PROPERTIES LABELS package TIMEOUT 600)
    # The screenshots' images must exist in docs/ under the names the metainfo gives them.
    add_test(NAME metainfo_with_screenshots
             COMMAND ${ODHAD_PACKAGING_DIR}/check-package.sh --metainfo
                     ${ODHAD_PACKAGING_OUT}/with-screenshots/${ODHAD_APP_ID}.metainfo.xml
                     ${CMAKE_SOURCE_DIR}/docs)
    set_tests_properties(metainfo_with_screenshots PROPERTIES LABELS package TIMEOUT 60)
  endif()
endif()

# The same sources built in other folders must give the same program, byte for byte.
if(NOT ODHAD_SANITIZE)
  set(reproducible_type ${CMAKE_BUILD_TYPE})
  if(NOT reproducible_type)
    set(reproducible_type RelWithDebInfo)
  endif()
  add_test(NAME package_reproducible
           COMMAND ${CMAKE_COMMAND} -E env CMAKE=${CMAKE_COMMAND} CXX=${CMAKE_CXX_COMPILER}
                   ${ODHAD_PACKAGING_DIR}/check-reproducible.sh ${CMAKE_SOURCE_DIR}
                   ${reproducible_type})
  set_tests_properties(package_reproducible PROPERTIES LABELS package TIMEOUT 900)
endif()
