# A Debian package of whatever the install holds: cpack -G DEB in the build folder.

# Who answers for the package, as "Name <address>": the package's Maintainer
# field and its changelog's signature both come from here. The default is a
# placeholder that reaches no one (.invalid never resolves); whoever publishes
# a package sets their own.
set(PLINKHAVEN_MAINTAINER "Plinkhaven packager <packager@plinkhaven.invalid>"
    CACHE STRING "Maintainer of the Debian package, as: Name <address>")
if(NOT PLINKHAVEN_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "PLINKHAVEN_MAINTAINER must read \"Name <address>\", not \"${PLINKHAVEN_MAINTAINER}\"")
endif()
# The packaging's own revision of this upstream version.
set(PLINKHAVEN_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package (the part after the dash)")

set(CPACK_PACKAGE_NAME plinkhaven)
set(CPACK_PACKAGE_VENDOR "The Plinkhaven authors")
set(CPACK_PACKAGE_CONTACT "${PLINKHAVEN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLINKHAVEN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "target-shooting game for mouse or gamepad")
# One string (three quoted ones would make a CMake list, whose semicolons would
# land in the description); lines kept under 80 columns. cpack puts the summary
# above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Aim a crosshair with the mouse and shoot targets in six target modes, spare
the good cut-outs in an alley and fight formations of ships in a scrolling
space game. The best score of every mode is kept.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PLINKHAVEN_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Debian's rule for a package that builds the same twice: every date in it is
# the latest changelog entry's, unless the builder sets SOURCE_DATE_EPOCH itself.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in signatures REGEX "^ -- ")
list(GET signatures 0 latest)
string(REGEX REPLACE "^ -- .*  " "" release_date "${latest}")
execute_process(COMMAND date -u -d "${release_date}" +%s OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/cpack-dates.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${release_epoch})\nendif()\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog.in)
include(CPack)

# The list of which file is under which licence, under the name Debian looks
# for, with the licences' texts in it (where the source tree only names their
# files), so that a package holds each text once.
function(plinkhaven_license_paragraph out file)
  file(READ ${file} text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  # An empty line of the text is a lone dot; twice, for empty lines in a row.
  foreach(pass 1 2)
    string(REGEX REPLACE "\n[ \t]+\n" "\n .\n" text "${text}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
file(READ ${PROJECT_SOURCE_DIR}/COPYRIGHT copyright)
plinkhaven_license_paragraph(mit ${PROJECT_SOURCE_DIR}/LICENSE)
plinkhaven_license_paragraph(cc0 ${PROJECT_SOURCE_DIR}/LICENSES/CC0-1.0.txt)
# The font's licence file is DejaVu's own copyright file: its Bitstream Vera text.
file(READ ${PROJECT_SOURCE_DIR}/data/font-LICENSE.txt font)
if(NOT font MATCHES "\nLicense: bitstream-vera\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "data/font-LICENSE.txt has no bitstream-vera licence text")
endif()
string(REGEX REPLACE "[ \t]+\n" "\n" vera "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n$" "" vera "${vera}")
foreach(part "MIT\n See LICENSE\\." "CC0-1.0\n See LICENSES/CC0-1.0\\.txt\\." "Bitstream-Vera\n See data/font-LICENSE\\.txt\\.")
  if(NOT copyright MATCHES "License: ${part}")
    message(FATAL_ERROR "COPYRIGHT no longer reads \"License: ${part}\"")
  endif()
endforeach()
string(REPLACE "License: MIT\n See LICENSE." "License: MIT\n${mit}" copyright "${copyright}")
string(REPLACE "License: CC0-1.0\n See LICENSES/CC0-1.0.txt." "License: CC0-1.0\n${cc0}" copyright "${copyright}")
string(REPLACE "License: Bitstream-Vera\n See data/font-LICENSE.txt." "License: Bitstream-Vera\n${vera}" copyright
               "${copyright}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/copyright "${copyright}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/COPYRIGHT ${PROJECT_SOURCE_DIR}/LICENSE
                                                             ${PROJECT_SOURCE_DIR}/LICENSES/CC0-1.0.txt
                                                             ${PROJECT_SOURCE_DIR}/data/font-LICENSE.txt)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${PLINKHAVEN_DOC_INSTALL_DIR})

# The package's changelog, where Debian keeps it, signed by the maintainer above.
find_program(GZIP gzip REQUIRED)
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz COMMAND ${GZIP} -9nc ${changelog} > ${changelog}.gz DEPENDS ${changelog})
add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${PLINKHAVEN_DOC_INSTALL_DIR})
# Debian keeps documents larger than a few KB compressed.
set(readme ${PROJECT_BINARY_DIR}/packaging/README.md.gz)
add_custom_command(OUTPUT ${readme} COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/README.md > ${readme}
                   DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
add_custom_target(compressed_readme ALL DEPENDS ${readme})
install(FILES ${readme} DESTINATION ${PLINKHAVEN_DOC_INSTALL_DIR})

# The package is not (yet) meant for Debian's own archive, so its first
# changelog entry closes no "intent to package" bug: lintian's own explanation
# of the tag says to ignore it then.
set(overrides ${PROJECT_BINARY_DIR}/packaging/lintian-overrides)
file(WRITE ${overrides} "# Not uploaded to Debian's archive: no ITP bug to close.\nplinkhaven: initial-upload-closes-no-bugs\n")
install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME plinkhaven)

# A stripped install (cpack's) also drops the compiler's notes, as Debian's own
# packaging tools do: they tell a user nothing and differ from one build to the next.
if(NOT EMSCRIPTEN)
  find_program(PLINKHAVEN_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:plinkhaven>\")
      execute_process(COMMAND \"${PLINKHAVEN_OBJCOPY}\" --remove-section=.comment --remove-section=.note \"\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
