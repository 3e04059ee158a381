# What is installed, and the packages a user downloads made of it:
# `cpack --preset NAME` or `cmake --build BUILD --target package`. A .zip for
# Windows; a .tar.gz and a .deb elsewhere.
#
# Components: `program` (the program, the README, the documents of doc/ it
# points to and the manual page) and
# `licence` (LICENSE) make a full install, the .tar.gz and the .zip; the
# .deb takes `program` and `debian` (the licence as Debian's copyright file,
# and Debian's changelog) instead, as Debian wants the licence there alone.

# The Windows package is a folder of its own: the program beside its README.
if(WIN32)
  set(as3embed_program_dir .)
  set(as3embed_doc_dir .)
else()
  include(GNUInstallDirs)
  set(as3embed_program_dir ${CMAKE_INSTALL_BINDIR})
  set(as3embed_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(TARGETS as3embed RUNTIME DESTINATION ${as3embed_program_dir} COMPONENT program)
file(GLOB as3embed_documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.md)

if(WIN32)
  # README.txt and LICENSE.txt in CR LF, so that every Windows editor shows their lines.
  foreach(text README.md LICENSE)
    get_filename_component(name ${text} NAME_WE)
    file(READ ${PROJECT_SOURCE_DIR}/${text} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/${name}.txt "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${text})
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION ${as3embed_doc_dir} COMPONENT program)
  # The documents keep their names, as the README calls them.
  foreach(document ${as3embed_documents})
    get_filename_component(name ${document} NAME)
    file(READ ${document} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/doc/${name} "${content}")
    install(FILES ${PROJECT_BINARY_DIR}/doc/${name} DESTINATION ${as3embed_doc_dir}/doc COMPONENT program)
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION ${as3embed_doc_dir} COMPONENT licence)
  set(CPACK_GENERATOR ZIP)
else()
  install(FILES README.md DESTINATION ${as3embed_doc_dir} COMPONENT program)
  # Beside the README: a doc/ inside Debian's doc/ is a repeated path to lintian.
  install(FILES ${as3embed_documents} DESTINATION ${as3embed_doc_dir} COMPONENT program)
  install(FILES LICENSE DESTINATION ${as3embed_doc_dir} COMPONENT licence)

  # The comment section only names the compiler; packages leave it out.
  if(CMAKE_OBJCOPY)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/as3embed\"
                    COMMAND_ERROR_IS_FATAL ANY)"
            COMPONENT program)
  endif()

  # The manual page and Debian's changelog, compressed as Debian does: at the
  # highest level, with no name or time stamp inside.
  find_program(GZIP gzip REQUIRED)
  set(as3embed_man_page ${PROJECT_BINARY_DIR}/as3embed.1.gz)
  set(as3embed_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${as3embed_man_page}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${PROJECT_SOURCE_DIR}/doc/as3embed.1 ${as3embed_man_page}
    DEPENDS doc/as3embed.1 VERBATIM)
  add_custom_command(OUTPUT ${as3embed_changelog}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${PROJECT_SOURCE_DIR}/packaging/changelog ${as3embed_changelog}
    DEPENDS packaging/changelog VERBATIM)
  add_custom_target(compressed_docs ALL DEPENDS ${as3embed_man_page} ${as3embed_changelog})
  install(FILES ${as3embed_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)

  # Debian's machine-readable copyright file, made from LICENSE: its text
  # after the copyright line, each line indented, empty lines as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)\n\n(.*)" found "${licence}")
  if(NOT found)
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" followed by the licence's text")
  endif()
  set(holders "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(WRITE ${PROJECT_BINARY_DIR}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: as3embed\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holders}\n"
    "License: Expat\n"
    " ${terms}\n")
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${as3embed_changelog}
          DESTINATION ${as3embed_doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_PACKAGE_NAME as3embed)
set(CPACK_PACKAGE_VENDOR "as3embed developers")
set(CPACK_PACKAGE_CONTACT "as3embed developers <as3embed-devel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "as3embed is a build tool for Flash projects written in ActionScript 3.
Run in a project's folder, it lists the asset folder data (or the folders
named on its command line), prints every entry's name, and writes xData.as:
a class with one [Embed] field per PNG picture and MP3 sound, and two
functions that fill a Dictionary with every picture and every sound.
It warns about file names the ActionScript compiler would not take.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Per generator: the .deb takes its own components (see above).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_components.cmake)
include(CPack)
