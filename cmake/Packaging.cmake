# Installation layout and the Debian package (`cpack` in the build folder makes a .deb):
#   bin/orvanto                                  the client
#   share/orvanto/fonts/                         Lexend and Material Icons (when fetched)
#   share/applications/orvanto.desktop           the desktop entry
#   share/icons/hicolor/scalable/apps/orvanto.svg
include(GNUInstallDirs)

install(TARGETS orvanto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/fonts/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanto/fonts
        FILES_MATCHING PATTERN "*.ttf" PATTERN "*.json" PATTERN "*LICENSE*")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvanto.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvanto.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanto)
set(CPACK_PACKAGE_VENDOR Orvanto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Apontamento de produção, inspeções e cadastros para fábricas de moldagem")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Equipe Orvanto")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries the executable links (Qt, QCoro, libzip, expat, simdjson) become the
# package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found by the above: the SQLite driver of the local store, the
# OpenSSL library behind https/wss, and Qt's Portuguese catalogue (qtbase_pt_BR.qm, read from Qt's
# translations folder) for the file and print dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libssl3, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Cliente de desktop do chão de fábrica e do escritório: apontamento de produção com\n cronômetro, inspeções técnicas, painel de estatísticas, planilhas de pedidos e\n cadastro de modelos de produto. Os dados ficam no servidor da fábrica.")
include(CPack)
