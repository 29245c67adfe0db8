# The install of tumbrix-server in the Debian layout, the component its package is made from:
# the program in sbin (a daemon, run by the system), its systemd unit, its settings, the page's
# folder, a manual page and an nginx site. The unit and the settings go beside the prefix, so that
# with the package's prefix, /usr, they land in /lib and /etc, and an install elsewhere keeps
# them under its own folder.
set(TUMBRIX_SERVER_PAGE "" CACHE PATH "A built web folder (scripts/web --build) to package with the server")
set(server_packaging "${PROJECT_SOURCE_DIR}/packaging/server")
set(server_compressed "${CMAKE_BINARY_DIR}/packaging/server")

install(TARGETS tumbrix-server RUNTIME DESTINATION "${CMAKE_INSTALL_SBINDIR}" COMPONENT server)
install(FILES "${server_packaging}/tumbrix-server.service" DESTINATION ../lib/systemd/system
        COMPONENT server)
install(FILES "${server_packaging}/settings.conf" DESTINATION ../etc/tumbrix-server COMPONENT server)
if(TUMBRIX_SERVER_PAGE)
  install(DIRECTORY "${TUMBRIX_SERVER_PAGE}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/tumbrix-server/web"
          COMPONENT server)
else()
  install(FILES "${server_packaging}/index.html"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/tumbrix-server/web" COMPONENT server)
endif()

set(server_documents)
foreach(source tumbrix-server.8 changelog)
  set(compressed "${server_compressed}/${source}.gz")
  add_custom_command(OUTPUT "${compressed}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${server_compressed}"
                     COMMAND gzip -9n -c "${server_packaging}/${source}" > "${compressed}"
                     DEPENDS "${server_packaging}/${source}"
                     COMMENT "Compressing the server's ${source}")
  list(APPEND server_documents "${compressed}")
endforeach()
add_custom_target(server_documents ALL DEPENDS ${server_documents})
install(FILES "${server_compressed}/tumbrix-server.8.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man8"
        COMPONENT server)
install(FILES "${server_compressed}/changelog.gz" "${PROJECT_SOURCE_DIR}/packaging/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tumbrix-server" COMPONENT server)
install(FILES "${server_packaging}/nginx-site.conf"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tumbrix-server/examples" COMPONENT server)
