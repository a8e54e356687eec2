# The Debian package, made with CPack by scripts/package: the programs, the udev rule, the
# desktop entry and the settings folder, whose group the package's postinst creates.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevalon-etest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Trevalon engineering test")
set(CPACK_PACKAGE_CONTACT "Trevalon test engineering <engineering@trevalon.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "detect, test and configure USB data-acquisition boards with Trevalon firmware")
set(CPACK_PACKAGE_DESCRIPTION
    "A window program and a command-line program for the test engineers of USB
data-acquisition boards with Trevalon firmware: detect a board, check its
firmware, send vendor requests, read and write its defaults, watchdog and
feature settings, work with its EEPROM and watch its digital I/O and counters
live. A simulated board is included.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the packages of the shared libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin, which no library the programs link brings.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, qt6-qpa-plugins")
if(TREVALON_PYTHON_PACKAGE)
  # The extension is built for this interpreter's minor version; the plugin wants pytest.
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${TREVALON_PYTHON_DEPENDS}")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pytest")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/postinst.in
               ${CMAKE_BINARY_DIR}/debian/postinst @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/postrm.in ${CMAKE_BINARY_DIR}/debian/postrm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/debian/postinst ${CMAKE_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package: its copyright and its changelog.
include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME} COMPONENT Integration)
string(TIMESTAMP package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/debian/changelog
     "${CPACK_PACKAGE_NAME} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Package of the build.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${package_date}\n")
# Made when configuring: installing the Integration component builds nothing.
execute_process(COMMAND gzip -n -9 -f ${CMAKE_BINARY_DIR}/debian/changelog)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME} COMPONENT Integration)

include(CPack)
