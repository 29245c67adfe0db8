# Read by cpack: a Debian package in any other layout than the one for games is refused.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_TUMBRIX_GAMES_LAYOUT)
  message(FATAL_ERROR "cpack -G DEB: configure with -DTUMBRIX_GAMES_LAYOUT=ON, so that the package "
                      "has the layout Debian uses for games")
endif()
