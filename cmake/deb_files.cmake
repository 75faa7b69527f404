# Run by cpack -G DEB on the staged files before they are packed
# (CPACK_PRE_BUILD_SCRIPTS): what a Debian package carries that a plain
# install does not.
#  * Manual pages compressed as Debian compresses them: gzip -9n (no name
#    and no time stamp in the header, so the same page gives the same bytes).
#  * /usr/share/doc/mendrix/copyright: the licence in Debian's
#    machine-readable copyright format.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "deb_files: no staging directory '${root}'")
endif()
set(prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT prefix)
  set(prefix /usr)
endif()

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}${prefix}/share/man/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "deb_files: gzip -9n ${page} failed (${rc})")
    endif()
  endif()
endforeach()

# The licence text as the body of one "License:" field: each line indented
# by one blank, an empty line written as " .".
file(STRINGS "${CPACK_MENDRIX_LICENSE_FILE}" lines)
set(holder "")
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright " AND holder STREQUAL "")
    set(holder "${line}")   # the notice as it stands
  endif()
  if(line STREQUAL "")
    string(APPEND body " .\n")
  else()
    string(APPEND body " ${line}\n")
  endif()
endforeach()
if(holder STREQUAL "")
  message(FATAL_ERROR "deb_files: no Copyright line in ${CPACK_MENDRIX_LICENSE_FILE}")
endif()
set(doc "${root}${prefix}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  "${body}")
