# cmake --install: the game, its default picture, a launcher that starts the game beside the
# picture, the picture converter, a desktop entry and an icon.
include(GNUInstallDirs)

set(TUMBRIX_GAME_DIR "${CMAKE_INSTALL_LIBEXECDIR}/tumbrix")
set(TUMBRIX_DATA_DIR "${CMAKE_INSTALL_DATADIR}/tumbrix")

install(TARGETS tumbrix RUNTIME DESTINATION "${TUMBRIX_GAME_DIR}")
install(FILES "${CMAKE_BINARY_DIR}/TUMBRIX!.DAT" DESTINATION "${TUMBRIX_DATA_DIR}")
install(PROGRAMS $<TARGET_FILE:picture_png> DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME tumbrix-picture)

# The launcher finds the game and the picture relative to itself, so the installed tree can move.
file(RELATIVE_PATH RELATIVE_DATA_DIR "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${TUMBRIX_DATA_DIR}")
file(RELATIVE_PATH RELATIVE_GAME "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${TUMBRIX_GAME_DIR}/tumbrix")
configure_file("${PROJECT_SOURCE_DIR}/packaging/tumbrix.in" "${CMAKE_BINARY_DIR}/launcher/tumbrix"
               @ONLY)
install(PROGRAMS "${CMAKE_BINARY_DIR}/launcher/tumbrix" DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/tumbrix.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_BINARY_DIR}/tumbrix.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps")
