# The Windows program as a player gets it: one folder with tumbrix.exe, its default picture, a
# short read-me and the licences; packed by CPack as a ZIP and as an NSIS installer with a Start
# menu entry and an uninstaller.
set_target_properties(tumbrix PROPERTIES OUTPUT_NAME tumbrix)
install(TARGETS tumbrix RUNTIME DESTINATION .)
install(FILES "${CMAKE_BINARY_DIR}/TUMBRIX!.DAT" DESTINATION .)

# Notepad and every other Windows reader expect CR LF.
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in"
               "${CMAKE_BINARY_DIR}/package/README.txt" @ONLY NEWLINE_STYLE CRLF)
configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${CMAKE_BINARY_DIR}/package/LICENSE.txt"
               COPYONLY)
install(FILES "${CMAKE_BINARY_DIR}/package/README.txt" "${CMAKE_BINARY_DIR}/package/LICENSE.txt"
        DESTINATION .)

# The licences of what is linked into the program: SDL2 from its build, the C and thread
# runtimes from Debian's mingw-w64 package.
get_filename_component(TUMBRIX_SDL2_LICENSE "${SDL2_DIR}/../../../share/licenses/SDL2/LICENSE.txt"
                       ABSOLUTE)
set(TUMBRIX_MINGW_RUNTIME_LICENSE /usr/share/doc/mingw-w64-common/copyright)
if(NOT EXISTS "${TUMBRIX_SDL2_LICENSE}" OR NOT EXISTS "${TUMBRIX_MINGW_RUNTIME_LICENSE}")
  message(FATAL_ERROR "The licences of SDL2 and of the mingw-w64 runtime are needed to pack")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/src/platform/font_8x16.LICENSE" DESTINATION licences
        RENAME font-OFL.txt)
install(FILES "${TUMBRIX_SDL2_LICENSE}" DESTINATION licences RENAME SDL2.txt)
install(FILES "${TUMBRIX_MINGW_RUNTIME_LICENSE}" DESTINATION licences
        RENAME mingw-w64-runtime.txt)

set(CPACK_PACKAGE_NAME "tumbrix")
set(CPACK_PACKAGE_VENDOR "The Tumbrix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Two-player sowing game of the count-and-capture family")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_SYSTEM_NAME "win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tumbrix")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_BINARY_DIR}/package/LICENSE.txt")
set(CPACK_GENERATOR "ZIP;NSIS64")
set(CPACK_STRIP_FILES ON)
# The ZIP unpacks into one folder of its own name; the installer has a folder chosen for it.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/windows_cpack_options.cmake")
# The installer: the program at the top of its folder, its Start menu entries, started in that
# folder (where its picture is), and an uninstaller that takes back all of it.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_PACKAGE_EXECUTABLES "tumbrix;Tumbrix")
set(CPACK_NSIS_DISPLAY_NAME "Tumbrix")
set(CPACK_NSIS_PACKAGE_NAME "Tumbrix")
set(CPACK_NSIS_INSTALLED_ICON_NAME "tumbrix.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A second entry plays against the strong computer, started in the same folder as the first.
set(TUMBRIX_STRONG_SHORTCUT "Tumbrix (strong computer).lnk")
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\${TUMBRIX_STRONG_SHORTCUT}' '$INSTDIR\\\\tumbrix.exe' '--computer=strong'")
# The uninstaller takes the entry back, and the vendor's registry key too, once nothing else is
# under it. (This hook of CPack's runs after the package's own key is gone.)
set(CPACK_NSIS_DELETE_ICONS_EXTRA
    "Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\${TUMBRIX_STRONG_SHORTCUT}'
  DeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'")
# A 64-bit installer for a 64-bit game: NSIS's amd64 stub, which also runs where Wine has no
# 32-bit half.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
include(CPack)
