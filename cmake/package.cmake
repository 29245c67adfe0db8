# cpack -G DEB: tumbrix_VERSION_ARCH.deb from the install rules, in the layout Debian uses for
# games (configure with -DTUMBRIX_GAMES_LAYOUT=ON), its Depends taken from the shared libraries
# (and SDL2, where the game loads it at run time).
set(CPACK_PACKAGE_NAME "tumbrix")
set(CPACK_PACKAGE_VENDOR "The Tumbrix developers")
set(CPACK_PACKAGE_CONTACT "The Tumbrix developers <tumbrix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player sowing game of the count-and-capture family")
# Debian wants the long description in lines of less than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Tumbrix is a two-player sowing game brought back from DOS to a window:\n"
  "twelve pits and two stores on one 640 x 480, 16-colour screen, stones in\n"
  "four colours that drop one by one with a click, extra moves and captures,\n"
  "and a computer opponent that looks one move ahead. The board is drawn over\n"
  "a picture that a player can paint: tumbrix-picture converts it to PNG and\n"
  "back.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, SDL2 is no shared library of the game's: the dependency is named here.
get_property(sdl_at_run_time GLOBAL PROPERTY TUMBRIX_SDL_AT_RUN_TIME)
if(sdl_at_run_time)
  set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.5)")
endif()
# Only the folders the package itself makes belong to it, with the modes Debian expects.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/package_check.cmake")
set(CPACK_TUMBRIX_GAMES_LAYOUT "${TUMBRIX_GAMES_LAYOUT}")

# One package for each component: tumbrix, the game, and beside it tumbrix-server.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME "tumbrix")
set(CPACK_COMPONENT_GAME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
if(TUMBRIX_SERVER AND TUMBRIX_GAMES_LAYOUT)
  set(CPACK_COMPONENTS_ALL game server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_NAME "tumbrix-server")
  string(CONCAT CPACK_COMPONENT_SERVER_DESCRIPTION
    "game server for playing a friend at tumbrix online\n"
    "tumbrix-server carries the games of two players who play each other from a\n"
    "link, each on a device of their own: the game's page in a browser, or the\n"
    "desktop program. It runs the game's own rules and decides every move. One\n"
    "port serves the page, a WebSocket endpoint and a status answer; it writes\n"
    "nothing to disk, and takes a game back from the players' records after a\n"
    "restart. It comes with a systemd unit that runs it sandboxed as a user of\n"
    "its own, its settings with every limit, and an nginx site for TLS.")
  set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "nginx")
  set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
      "${PROJECT_SOURCE_DIR}/packaging/server/postinst" "${PROJECT_SOURCE_DIR}/packaging/server/prerm"
      "${PROJECT_SOURCE_DIR}/packaging/server/postrm" "${PROJECT_SOURCE_DIR}/packaging/server/conffiles")
else()
  set(CPACK_COMPONENTS_ALL game)
endif()

include(CPack)
