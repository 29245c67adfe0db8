# Read by cpack: a Debian package in any other layout than the one for games is refused.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_TUMBRIX_GAMES_LAYOUT)
  message(FATAL_ERROR "cpack -G DEB: configure with -DTUMBRIX_GAMES_LAYOUT=ON, so that the package "
                      "has the layout Debian uses for games")
endif()
# Each package's description carries its own summary as its first line: the project's summary
# is not put in front of them.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEB_COMPONENT_INSTALL)
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
