# Checks what the build hands to teachers: cmake -DZIP=... -DEXE=... -DOBJDUMP=... -DWINDRES=...
#     -DVERSION=... -P check_files.cmake
# The zip holds exactly the exe, the read-me and the licence; the exe needs no DLL that Windows
# does not have, and carries its icon, its version and its Czech description.
set(errors "")
function(fail text)
  set(errors "${errors}\n  ${text}" PARENT_SCOPE)
endfunction()

# --- the zip --------------------------------------------------------------------------------
set(work ${CMAKE_CURRENT_BINARY_DIR}/check-zip)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP} RESULT_VARIABLE result
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot read ${ZIP}: ${listing}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" names "${listing}")
list(SORT names)
if(NOT names STREQUAL "CTIMNE.txt;LICENSE.txt;odhad.exe")
  fail("the zip holds ${names}, not CTIMNE.txt, LICENSE.txt and odhad.exe")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${work})
file(READ ${work}/CTIMNE.txt readme)
foreach(needed "Odhad ${VERSION}: návod" "Neznámý vydavatel" "Přesto spustit" "F11"
        "počet pokusů" "průměrná odchylka" "licencí MIT")
  string(FIND "${readme}" "${needed}" at)
  if(at LESS 0)
    fail("CTIMNE.txt does not say \"${needed}\"")
  endif()
endforeach()
file(READ ${work}/LICENSE.txt licence)
string(FIND "${licence}" "Copyright (c) 2026 the odhad authors" at)
if(at LESS 0)
  fail("LICENSE.txt has no copyright line of the odhad authors")
endif()
# Notepad's line ends: every LF after a CR (read as bytes: a text read drops the CRs).
foreach(name CTIMNE.txt LICENSE.txt)
  file(READ ${work}/${name} bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  string(REGEX MATCHALL "0a " lf "${bytes}")
  string(REGEX MATCHALL "0d 0a " crlf "${bytes}")
  list(LENGTH lf lf_count)
  list(LENGTH crlf crlf_count)
  if(lf_count EQUAL 0 OR NOT lf_count EQUAL crlf_count)
    fail("${name}: ${lf_count} lines, ${crlf_count} of them end with CR LF")
  endif()
endforeach()
file(SHA256 ${work}/odhad.exe packed)
file(SHA256 ${EXE} built)
if(NOT packed STREQUAL built)
  fail("the zip's odhad.exe is not the one built")
endif()

# --- the exe's imports: Windows' own DLLs only --------------------------------------------
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${headers}")
if(NOT result EQUAL 0 OR NOT dlls)
  fail("objdump found no imports in ${EXE}")
endif()
foreach(dll IN LISTS dlls)
  string(REPLACE "DLL Name: " "" dll "${dll}")
  string(TOUPPER "${dll}" dll)
  if(NOT dll MATCHES "^(KERNEL32|USER32|GDI32|MSVCRT)\\.DLL$")
    fail("odhad.exe needs ${dll}, which Windows does not have")
  endif()
endforeach()
if(NOT headers MATCHES "Subsystem[ \t]+0*2[ \t]")
  fail("odhad.exe is not a Windows GUI program (it would open a console window)")
endif()

# --- its resources ----------------------------------------------------------------------------
execute_process(COMMAND ${WINDRES} -i ${EXE} -O rc OUTPUT_VARIABLE rc RESULT_VARIABLE result
                ERROR_VARIABLE rc_error)
if(NOT result EQUAL 0)
  fail("windres cannot read the resources of ${EXE}: ${rc_error}")
endif()
foreach(needed "RT_GROUP_ICON" "RT_MANIFEST" "VALUE \"ProductName\", \"Odhad\""
        "VALUE \"ProductVersion\", \"${VERSION}\"" "VALUE \"Translation\", 0x405, 1200"
        "VALUE \"FileDescription\", L\"Odhad \\x2013 procvi\\x010dov")
  string(FIND "${rc}" "${needed}" at)
  if(at LESS 0)
    fail("the resources have no ${needed}")
  endif()
endforeach()

# The icon at every size Windows asks for, 16 to 256 pixels.
string(REGEX MATCHALL "RT_ICON \\*/" icons "${rc}")
list(LENGTH icons icon_count)
if(icon_count LESS 8)
  fail("the icon has ${icon_count} sizes, not 8")
endif()

if(errors)
  message(FATAL_ERROR "${errors}")
endif()
message(STATUS "${ZIP} and ${EXE} are as they should be")
