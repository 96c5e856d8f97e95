# Installation and the Debian package (`cpack -G DEB` in the build folder).
#
# Layout under the prefix (/usr for the package):
#   bin/tavrin, bin/tavrin-cli, bin/tavrin-devices   links into lib/tavrin
#   lib/tavrin/          the programs, the edition library, the device
#                        stand-ins and the office plugin, with links to the
#                        data below and to the ODBC driver, so that the
#                        programs find everything beside themselves as in
#                        the build's stage folder
#   lib/<multiarch>/odbc/libtavrinodbc.so   the desktop-file ODBC driver
#   share/tavrin/        string database, user guide, readmes, the sample,
#                        the driver registration template
#   share/applications, share/icons/hicolor, share/mime/packages, share/man
# The Installer and the Uninstaller are for installations without packages
# and are not part of it.
include(GNUInstallDirs)

set(TAVRIN_PACKAGE_DIR ${CMAKE_SOURCE_DIR}/resources/package)
set(tavrin_arch ${CMAKE_LIBRARY_ARCHITECTURE})
if(NOT tavrin_arch)
  set(tavrin_arch x86_64-linux-gnu)
endif()
set(tavrin_private lib/tavrin)
set(tavrin_share share/tavrin)
set(tavrin_odbc_dir lib/${tavrin_arch}/odbc)

foreach(program Tavrin tavrin-cli tavrin-devices)
  if(TARGET ${program})
    # The program links the connectivity stand-in installed beside it.
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "\$ORIGIN")
    install(TARGETS ${program} RUNTIME DESTINATION ${tavrin_private})
  endif()
endforeach()
foreach(library tavrin_conapi tavrin_rapi tavrin_instaide tavrin_office_uno)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${tavrin_private})
  endif()
endforeach()
if(TARGET tavrin_filetransfer)
  install(TARGETS tavrin_filetransfer RUNTIME DESTINATION ${tavrin_private}/PCSuite)
endif()
if(TARGET tavrin_odbc_driver)
  install(TARGETS tavrin_odbc_driver LIBRARY DESTINATION ${tavrin_odbc_dir})
endif()
# The edition library is staged by a copy (one of five builds).
install(PROGRAMS ${TAVRIN_STAGE_DIR}/TavrinDLL.so DESTINATION ${tavrin_private})

install(FILES ${TAVRIN_STAGE_DIR}/Resources.rs ${TAVRIN_STAGE_DIR}/UserGuide.html
              ${TAVRIN_STAGE_DIR}/EN_Readme.txt ${TAVRIN_STAGE_DIR}/DE_Readme.txt
        DESTINATION ${tavrin_share})
install(FILES ${TAVRIN_STAGE_DIR}/sample/Sample.db DESTINATION ${tavrin_share}/sample OPTIONAL)

install(FILES ${TAVRIN_PACKAGE_DIR}/tavrin.desktop DESTINATION share/applications)
install(FILES ${TAVRIN_PACKAGE_DIR}/icons/tavrin.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${TAVRIN_PACKAGE_DIR}/icons/tavrin-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME tavrin.png)
endforeach()
install(FILES ${TAVRIN_PACKAGE_DIR}/tavrin-mime.xml DESTINATION share/mime/packages RENAME tavrin.xml)
file(GLOB tavrin_man_pages ${CMAKE_SOURCE_DIR}/resources/man/*.1)
if(tavrin_man_pages)
  install(FILES ${tavrin_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Links and the registration template are made at install time, under the
# prefix actually installed into (the package's /usr, or --prefix).
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(driver \"\${CMAKE_INSTALL_PREFIX}/${tavrin_odbc_dir}/libtavrinodbc.so\")
  file(READ \"${TAVRIN_PACKAGE_DIR}/odbcinst.ini\" template)
  string(REPLACE \"@TAVRIN_ODBC_DRIVER@\" \"\${driver}\" template \"\${template}\")
  file(WRITE \"\${root}/${tavrin_share}/odbcinst.ini\" \"\${template}\")
  file(MAKE_DIRECTORY \"\${root}/bin\")
  foreach(pair \"tavrin;Tavrin\" \"tavrin-cli;tavrin-cli\" \"tavrin-devices;tavrin-devices\")
    list(GET pair 0 name)
    list(GET pair 1 program)
    file(CREATE_LINK \"../${tavrin_private}/\${program}\" \"\${root}/bin/\${name}\" SYMBOLIC)
  endforeach()
  foreach(data Resources.rs UserGuide.html EN_Readme.txt DE_Readme.txt sample)
    file(CREATE_LINK \"../../${tavrin_share}/\${data}\" \"\${root}/${tavrin_private}/\${data}\" SYMBOLIC)
  endforeach()
  file(CREATE_LINK \"../${tavrin_arch}/odbc/libtavrinodbc.so\" \"\${root}/${tavrin_private}/libtavrinodbc.so\" SYMBOLIC)
")

# The Debian package.
set(TAVRIN_PACKAGE_PREFIX /usr)
foreach(script postinst prerm postrm)
  set(TAVRIN_SHARE_DIR ${TAVRIN_PACKAGE_PREFIX}/${tavrin_share})
  set(TAVRIN_ODBC_DRIVER ${TAVRIN_PACKAGE_PREFIX}/${tavrin_odbc_dir}/libtavrinodbc.so)
  configure_file(${TAVRIN_PACKAGE_DIR}/${script}.in ${CMAKE_BINARY_DIR}/package/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VENDOR "Tavrin")
set(CPACK_PACKAGE_CONTACT "Tavrin developers <tavrin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "carries desktop tables to handheld databases")
set(CPACK_PACKAGE_DESCRIPTION "Tavrin turns a desktop table (Access, Excel, dBase, text files or any ODBC\ndata source) into a handheld table database, saves it or sends it to a\nhandheld, and restores backup copies into the desktop table. It brings\nits own ODBC driver for desktop files.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${TAVRIN_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "odbcinst, unixodbc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-mariadb, odbc-postgresql, shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc-nogui | libreoffice-calc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/package/postinst ${CMAKE_BINARY_DIR}/package/prerm ${CMAKE_BINARY_DIR}/package/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
