# Installation (FHS) and the Debian package.
#   cmake --install BUILD --prefix /usr       the billboard, the credentials tool and the wheel
#                                             simulator (a test tool) in bin, the unit under
#                                             lib/systemd/system, the configuration under etc and
#                                             its commented example and the README under share/doc
#   cpack -G DEB (scripts/package)            the package; its dependencies from the shared
#                                             libraries the programs link (dpkg-shlibdeps)
include(GNUInstallDirs)
# Installing and packing take the tree as it was built (scripts/package builds it first), so that the
# test suite can pack its own tree without rebuilding it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(KIVRA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(KIVRA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rotavista)

if(TARGET rotavista)
  install(TARGETS rotavista RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The tools keep their build names in the tree (the tests start them there) and get the program's
# prefix when installed.
foreach(tool credentials wheelsim)
  if(TARGET ${tool})
    install(PROGRAMS $<TARGET_FILE:${tool}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME rotavista-${tool})
    # Stripped like the installed targets (the package strips them).
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/rotavista-${tool}\")
    endif()")
  endif()
endforeach()

install(FILES ${KIVRA_PACKAGING_DIR}/rotavista.service DESTINATION lib/systemd/system)
# The configuration holds the database login: readable by root and its group only.
install(FILES ${KIVRA_PACKAGING_DIR}/rotavista.env DESTINATION /etc/rotavista
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
install(FILES ${KIVRA_PACKAGING_DIR}/rotavista.env DESTINATION ${KIVRA_DOC_DIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${KIVRA_PACKAGING_DIR}/copyright DESTINATION ${KIVRA_DOC_DIR})

# Debian wants the changelog of a native package compressed, without a time stamp in the gzip header.
configure_file(${KIVRA_PACKAGING_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(KIVRA_GZIP gzip)
if(KIVRA_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${KIVRA_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
  add_custom_target(kivra_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${KIVRA_DOC_DIR})
endif()

# The configuration is the hall's: an upgrade keeps its changes.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/rotavista/rotavista.env\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rotavista)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Rotavista developers <rotavista@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "billboard beside an automatic roulette wheel")
set(CPACK_PACKAGE_DESCRIPTION "The full-screen billboard of a gaming hall's roulette wheel: the camera's
video of the wheel, the game state, win history, hot and cold numbers and
jackpots, read from the wheel controller and the hall's database. It runs
as a systemd service whose watchdog follows the drawn frames, and serves
health metrics for the hall's monitoring.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
