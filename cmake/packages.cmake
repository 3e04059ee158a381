# What is installed, and the packages a user downloads made of it:
# `cpack --preset NAME` or `cmake --build BUILD --target package`. A .zip for
# Windows; a .tar.gz and a .deb elsewhere.

# The Windows package is a folder of its own: the program beside its README.
if(WIN32)
  set(as3embed_program_dir .)
  set(as3embed_readme_dir .)
else()
  include(GNUInstallDirs)
  set(as3embed_program_dir ${CMAKE_INSTALL_BINDIR})
  set(as3embed_readme_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(TARGETS as3embed RUNTIME DESTINATION ${as3embed_program_dir})

if(WIN32)
  # CR LF, so that every Windows editor shows the README's lines.
  file(READ ${PROJECT_SOURCE_DIR}/README.md as3embed_readme)
  string(REPLACE "\n" "\r\n" as3embed_readme "${as3embed_readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${as3embed_readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION ${as3embed_readme_dir})
  set(CPACK_GENERATOR ZIP)
else()
  install(FILES README.md DESTINATION ${as3embed_readme_dir})
  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_PACKAGE_NAME as3embed)
set(CPACK_PACKAGE_VENDOR "as3embed developers")
set(CPACK_PACKAGE_CONTACT "as3embed developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
