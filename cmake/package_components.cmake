# Read by cpack for each package it makes: the .deb holds the program and
# Debian's own copyright and changelog files, and not LICENSE, which the
# copyright file already holds.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};as3embed;program;/;${build};as3embed;debian;/")
endif()
