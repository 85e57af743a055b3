# Installation and the Debian packages (cpack -G DEB in the build folder; docs/operations.md,
# "Installing on a server"):
#   sup036-server: the server and the store tool in /usr/lib/sup036-server (beside the libraries
#                  they load, found through $ORIGIN), the systemd unit, /etc/sup036/server.ini;
#                  postinst makes the service user and /var/lib/sup036 (0700).
#   erp-client:    the client, the module and the report definitions in /usr/lib/erp-client, the
#                  menu entry and its icon, /etc/erp-client/erp-client.ini.
# Each package carries its own copy of the platform libraries, so that either installs alone.
set(sup_server_dir lib/sup036-server)
set(sup_client_dir lib/erp-client)
set(sup_deploy ${PROJECT_SOURCE_DIR}/deploy)

get_property(sup_shared GLOBAL PROPERTY SUP_SHARED_LIBRARIES)
set(sup_server_libs sup_core sup_data sup_db sup_wire sup_mail)
foreach(t sup036-server sup036-store erp-client sup_module ${sup_shared})
  set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()

install(TARGETS sup036-server sup036-store RUNTIME DESTINATION ${sup_server_dir} COMPONENT server)
install(TARGETS ${sup_server_libs} LIBRARY DESTINATION ${sup_server_dir} COMPONENT server)
install(FILES ${sup_deploy}/sup036-server.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${sup_deploy}/server.ini DESTINATION /etc/sup036 COMPONENT server)
install(FILES ${sup_deploy}/haproxy.cfg ${PROJECT_SOURCE_DIR}/docs/operations.md
  DESTINATION share/doc/sup036-server COMPONENT server)

install(TARGETS erp-client RUNTIME DESTINATION ${sup_client_dir} COMPONENT client)
install(TARGETS sup_module ${sup_shared} LIBRARY DESTINATION ${sup_client_dir} COMPONENT client)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/reports/ DESTINATION ${sup_client_dir}/reports COMPONENT client)
install(FILES ${sup_deploy}/erp-client.desktop DESTINATION share/applications COMPONENT client)
install(FILES ${sup_deploy}/erp-client.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT client)
install(FILES ${sup_deploy}/erp-client.ini DESTINATION /etc/erp-client COMPONENT client)

# The commands on the PATH: links to the real files, whose folder holds their libraries.
set(sup_links ${PROJECT_BINARY_DIR}/package-links)
file(MAKE_DIRECTORY ${sup_links}/server ${sup_links}/client)
file(CREATE_LINK ../lib/sup036-server/sup036-server ${sup_links}/server/sup036-server SYMBOLIC)
file(CREATE_LINK ../lib/sup036-server/sup036-store ${sup_links}/server/sup036-store SYMBOLIC)
file(CREATE_LINK ../lib/erp-client/erp-client ${sup_links}/client/erp-client SYMBOLIC)
install(FILES ${sup_links}/server/sup036-server ${sup_links}/server/sup036-store DESTINATION bin COMPONENT server)
install(FILES ${sup_links}/client/erp-client DESTINATION bin COMPONENT client)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Equipe de compras <compras@example.com.br>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server client)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME sup036-server)
# The Qt plugins the programs load are not seen by the library scan.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "haproxy, postgresql")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "application server of the collection-order module")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${sup_deploy}/debian/sup036-server/postinst ${sup_deploy}/debian/sup036-server/prerm
  ${sup_deploy}/debian/sup036-server/postrm ${sup_deploy}/debian/sup036-server/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME erp-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, fonts-liberation")
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_EXTRA ${sup_deploy}/debian/erp-client/conffiles)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "ERP client with the collection-order module")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "application server of the collection-order module")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "ERP client with the collection-order module")
include(CPack)
