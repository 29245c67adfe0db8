# cmake --install: the game, its default picture, a launcher that starts the game beside a
# picture, the picture converter, manual pages, a desktop entry, icons, AppStream metainfo and
# the licences.
#
# Two layouts: the usual one (bin, libexec, share/tumbrix), which suits --prefix ~/.local, and
# with TUMBRIX_GAMES_LAYOUT the one Debian uses for games (games, lib/games/tumbrix,
# share/games/tumbrix), which the package is built from.
include(GNUInstallDirs)
# The game's files; the server's (in the games layout) are a component of their own.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

option(TUMBRIX_GAMES_LAYOUT "Install in the layout Debian uses for games" OFF)
if(TUMBRIX_GAMES_LAYOUT)
  set(TUMBRIX_LAUNCHER_DIR "games")
  set(TUMBRIX_GAME_DIR "lib/games/tumbrix")
  set(TUMBRIX_DATA_DIR "share/games/tumbrix")
else()
  set(TUMBRIX_LAUNCHER_DIR "${CMAKE_INSTALL_BINDIR}")
  set(TUMBRIX_GAME_DIR "${CMAKE_INSTALL_LIBEXECDIR}/tumbrix")
  set(TUMBRIX_DATA_DIR "${CMAKE_INSTALL_DATADIR}/tumbrix")
endif()
# The project has no domain of its own: its AppStream id is under .invalid, the name reserved for
# what is no domain, so that it claims nobody's.
set(TUMBRIX_METAINFO_ID "invalid.tumbrix.tumbrix")

install(TARGETS tumbrix RUNTIME DESTINATION "${TUMBRIX_GAME_DIR}")
install(FILES "${CMAKE_BINARY_DIR}/TUMBRIX!.DAT" DESTINATION "${TUMBRIX_DATA_DIR}")
# Beside the launcher: in the games layout a games package keeps its programs in games/.
install(PROGRAMS $<TARGET_FILE:picture_png> DESTINATION "${TUMBRIX_LAUNCHER_DIR}"
        RENAME tumbrix-picture)
# A renamed program is no target, so --strip (and cpack) would leave it as built.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TUMBRIX_LAUNCHER_DIR}/tumbrix-picture\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The launcher finds the game and the picture relative to itself, so the installed tree can move.
# It takes nothing from PATH: readlink is named by the path found here.
find_program(READLINK readlink REQUIRED)
file(RELATIVE_PATH RELATIVE_DATA_DIR "/prefix/${TUMBRIX_LAUNCHER_DIR}" "/prefix/${TUMBRIX_DATA_DIR}")
file(RELATIVE_PATH RELATIVE_GAME "/prefix/${TUMBRIX_LAUNCHER_DIR}"
     "/prefix/${TUMBRIX_GAME_DIR}/tumbrix")
configure_file("${PROJECT_SOURCE_DIR}/packaging/tumbrix.in" "${CMAKE_BINARY_DIR}/launcher/tumbrix"
               @ONLY)
install(PROGRAMS "${CMAKE_BINARY_DIR}/launcher/tumbrix" DESTINATION "${TUMBRIX_LAUNCHER_DIR}")

# Manual pages and the changelog compressed as Debian wants them: gzip -9, no name or time stamp.
set(TUMBRIX_COMPRESSED_DIR "${CMAKE_BINARY_DIR}/packaging")
set(compressed_files)
foreach(source tumbrix.6 tumbrix-picture.1 changelog)
  set(compressed "${TUMBRIX_COMPRESSED_DIR}/${source}.gz")
  add_custom_command(OUTPUT "${compressed}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${TUMBRIX_COMPRESSED_DIR}"
                     COMMAND gzip -9n -c "${PROJECT_SOURCE_DIR}/packaging/${source}" > "${compressed}"
                     DEPENDS "${PROJECT_SOURCE_DIR}/packaging/${source}"
                     COMMENT "Compressing ${source}")
  list(APPEND compressed_files "${compressed}")
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${compressed_files})
install(FILES "${TUMBRIX_COMPRESSED_DIR}/tumbrix.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${TUMBRIX_COMPRESSED_DIR}/tumbrix-picture.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${TUMBRIX_COMPRESSED_DIR}/changelog.gz" "${PROJECT_SOURCE_DIR}/packaging/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tumbrix")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/tumbrix.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/tumbrix.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" RENAME "${TUMBRIX_METAINFO_ID}.metainfo.xml")
foreach(size ${TUMBRIX_ICON_SIZES})
  install(FILES "${CMAKE_BINARY_DIR}/icons/${size}x${size}/tumbrix.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

if(TUMBRIX_SERVER AND TUMBRIX_GAMES_LAYOUT)
  include(cmake/server_install.cmake)
endif()
