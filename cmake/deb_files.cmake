# Run by cpack -G DEB on the staged files before they are packed
# (CPACK_PRE_BUILD_SCRIPTS): what a Debian package carries that a plain
# install does not.
#  * Manual pages compressed as Debian compresses them: gzip -9n (no name
#    and no time stamp in the header, so the same page gives the same bytes).
#  * /usr/share/doc/mendrix/copyright: the licence in Debian's
#    machine-readable copyright format.
#  * /usr/share/doc/mendrix/changelog.gz: the release in the Debian
#    changelog's format, pointing at CHANGELOG.md (the changes themselves),
#    signed by the package's maintainer and dated by SOURCE_DATE_EPOCH when
#    set (so that a rebuild gives the same bytes).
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

# A native package's changelog: one entry for this version.
string(TIMESTAMP when "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
  "${CPACK_PACKAGE_NAME} (${CPACK_MENDRIX_VERSION}) unstable; urgency=medium\n"
  "\n"
  "  * Release ${CPACK_MENDRIX_VERSION}; its changes are in\n"
  "    /usr/share/doc/${CPACK_PACKAGE_NAME}/CHANGELOG.md.\n"
  "\n"
  " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${when}\n")
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "deb_files: gzip -9n changelog failed (${rc})")
endif()
