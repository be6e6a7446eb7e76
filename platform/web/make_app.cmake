# Writes the folder for a web server from the one-file page and the icons:
#     cmake -DODHAD_HTML=odhad.html -DODHAD_APP_ICONS=<dir> -DODHAD_APP_DIR=<out> -P make_app.cmake
# index.html is odhad.html with the manifest, the icons and the service worker named in its head;
# sw.js lists every other file with its SHA-256, and its version is the hash of that list.
foreach(var ODHAD_HTML ODHAD_APP_ICONS ODHAD_APP_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_app.cmake: ${var} is not set")
  endif()
endforeach()
set(source ${CMAKE_CURRENT_LIST_DIR}/app)
set(icons icon-192.png icon-512.png icon-maskable-192.png icon-maskable-512.png
          apple-touch-icon.png)
set(stage ${ODHAD_APP_DIR}.new)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})

file(READ ${ODHAD_HTML} page)
file(READ ${source}/head.html head)
string(FIND "${page}" "</head>" at)
if(at LESS 0)
  message(FATAL_ERROR "make_app.cmake: ${ODHAD_HTML} has no </head>")
endif()
string(SUBSTRING "${page}" 0 ${at} before)
string(SUBSTRING "${page}" ${at} -1 rest)
file(WRITE ${stage}/index.html "${before}${head}${rest}")
file(COPY ${source}/manifest.webmanifest DESTINATION ${stage})
foreach(icon IN LISTS icons)
  file(COPY ${ODHAD_APP_ICONS}/${icon} DESTINATION ${stage})
endforeach()

# The files the worker keeps; the worker itself besides.
set(files index.html manifest.webmanifest ${icons})
set(ODHAD_APP_FILES "")
foreach(name IN LISTS files)
  file(SHA256 ${stage}/${name} hash)
  string(APPEND ODHAD_APP_FILES "  '${name}': '${hash}',\n")
endforeach()
string(SHA256 version "${ODHAD_APP_FILES}")
string(SUBSTRING ${version} 0 16 ODHAD_APP_VERSION)
configure_file(${source}/sw.js ${stage}/sw.js @ONLY)

# Only the files that changed are replaced, and the folder holds nothing else.
file(MAKE_DIRECTORY ${ODHAD_APP_DIR})
file(GLOB old RELATIVE ${ODHAD_APP_DIR} ${ODHAD_APP_DIR}/*)
foreach(name IN LISTS old)
  if(NOT EXISTS ${stage}/${name})
    file(REMOVE_RECURSE ${ODHAD_APP_DIR}/${name})
  endif()
endforeach()
foreach(name IN LISTS files ITEMS sw.js)
  file(COPY_FILE ${stage}/${name} ${ODHAD_APP_DIR}/${name} ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE ${stage})
