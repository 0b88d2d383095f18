# Installation (FHS) and the Debian packages.
#   cmake --install BUILD --prefix /usr       everything below: the billboard and the credentials
#                                             tool in bin, their man pages, the unit under
#                                             lib/systemd/system, the configuration under etc and
#                                             its commented example and the README under share/doc;
#                                             the wheel simulator (a test tool) with its man page
#   cmake --install BUILD --component hall    only what a hall's screen needs (likewise "wheelsim")
#   cpack -G DEB (scripts/package)            two packages: "rotavista" (component hall, with the
#                                             maintainer scripts that reload systemd, restart the
#                                             billboard on upgrade and stop it on removal) and
#                                             "rotavista-wheelsim" (component wheelsim); their
#                                             dependencies from the shared libraries the programs
#                                             link (dpkg-shlibdeps) and the programs they run
# The hardening build flags are the build's (scripts/package configures its tree with Debian's).
include(GNUInstallDirs)
# Installing and packing take the tree as it was built (scripts/package builds it first), so that the
# test suite can pack its own tree without rebuilding it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME hall)

set(KIVRA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(KIVRA_PACKAGING_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
set(KIVRA_MAN_DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(KIVRA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rotavista)
set(KIVRA_WHEELSIM_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rotavista-wheelsim)

if(TARGET rotavista)
  install(TARGETS rotavista RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT hall)
endif()
# The tools keep their build names in the tree (the tests start them there) and get the program's
# prefix when installed.
foreach(tool_and_component credentials:hall wheelsim:wheelsim)
  string(REPLACE ":" ";" tool_and_component ${tool_and_component})
  list(GET tool_and_component 0 tool)
  list(GET tool_and_component 1 component)
  if(TARGET ${tool})
    install(PROGRAMS $<TARGET_FILE:${tool}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME rotavista-${tool}
      COMPONENT ${component})
    # Stripped like the installed targets (the package strips them).
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/rotavista-${tool}\")
    endif()" COMPONENT ${component})
  endif()
endforeach()

install(FILES ${KIVRA_PACKAGING_DIR}/rotavista.service DESTINATION lib/systemd/system COMPONENT hall)
# The configuration holds the database login: readable by root and its group only.
install(FILES ${KIVRA_PACKAGING_DIR}/rotavista.env DESTINATION /etc/rotavista
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT hall)
install(FILES ${KIVRA_PACKAGING_DIR}/rotavista.env DESTINATION ${KIVRA_DOC_DIR}/examples COMPONENT hall)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${KIVRA_PACKAGING_DIR}/copyright DESTINATION ${KIVRA_DOC_DIR}
  COMPONENT hall)
install(FILES ${KIVRA_PACKAGING_DIR}/copyright DESTINATION ${KIVRA_WHEELSIM_DOC_DIR} COMPONENT wheelsim)
# Why lintian's complaint about the configuration's mode is wrong here (the file itself says it).
install(FILES ${KIVRA_PACKAGING_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME rotavista COMPONENT hall)

# Man pages and the changelog of a native package, compressed the way Debian wants them (gzip -9,
# no name or time stamp in the header). The target is built with the programs (scripts/package).
find_program(KIVRA_GZIP gzip)
if(KIVRA_GZIP)
  set(kivra_packed_docs)
  # NAME:COMPONENT:DESTINATION, from packaging/NAME (man/ for man pages) with @PROJECT_VERSION@ filled in.
  foreach(entry rotavista.1:hall:${KIVRA_MAN_DIR} rotavista-credentials.1:hall:${KIVRA_MAN_DIR}
                rotavista-wheelsim.1:wheelsim:${KIVRA_MAN_DIR}
                changelog:hall:${KIVRA_DOC_DIR} changelog:wheelsim:${KIVRA_WHEELSIM_DOC_DIR})
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 name)
    list(GET entry 1 component)
    list(GET entry 2 destination)
    if(name MATCHES "\\.1$")
      set(source ${KIVRA_PACKAGING_DIR}/man/${name})
    else()
      set(source ${KIVRA_PACKAGING_DIR}/${name})
    endif()
    set(filled ${KIVRA_PACKAGING_BUILD_DIR}/${name})
    configure_file(${source} ${filled} @ONLY)
    if(NOT ${filled}.gz IN_LIST kivra_packed_docs)
      add_custom_command(OUTPUT ${filled}.gz
        COMMAND ${KIVRA_GZIP} -9nkf ${filled}
        DEPENDS ${filled})
      list(APPEND kivra_packed_docs ${filled}.gz)
    endif()
    install(FILES ${filled}.gz DESTINATION ${destination} COMPONENT ${component})
  endforeach()
  add_custom_target(kivra_packed_docs ALL DEPENDS ${kivra_packed_docs})
endif()

# Control files of the hall's package: the configuration is the hall's (an upgrade keeps its
# changes), and the maintainer scripts (packaging/maintainer).
file(WRITE ${KIVRA_PACKAGING_BUILD_DIR}/conffiles "/etc/rotavista/rotavista.env\n")
set(kivra_hall_control ${KIVRA_PACKAGING_BUILD_DIR}/conffiles)
foreach(script postinst prerm postrm)
  list(APPEND kivra_hall_control ${KIVRA_PACKAGING_DIR}/maintainer/${script})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rotavista)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Rotavista developers <rotavista@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL hall wheelsim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each package's description starts with its own synopsis line (no CPACK_PACKAGE_DESCRIPTION_SUMMARY:
# CPack would put that one line in front of both).
set(CPACK_DEBIAN_HALL_PACKAGE_NAME rotavista)
set(CPACK_COMPONENT_HALL_DESCRIPTION "billboard beside an automatic roulette wheel
The full-screen billboard of a gaming hall's roulette wheel: the camera's
video of the wheel, the game state, win history, hot and cold numbers and
jackpots, read from the wheel controller and the hall's database. It runs
as a sandboxed systemd service whose watchdog follows the drawn frames, and
serves health metrics for the hall's monitoring.")
# The billboard runs wmctrl to keep its window above the others, and writes the line of its waiting
# screen (before the database answers, when no artwork is read yet) in DejaVu Sans.
set(CPACK_DEBIAN_HALL_PACKAGE_DEPENDS "wmctrl, fonts-dejavu-core")
set(CPACK_DEBIAN_HALL_PACKAGE_CONTROL_EXTRA ${kivra_hall_control})

set(CPACK_DEBIAN_WHEELSIM_PACKAGE_NAME rotavista-wheelsim)
set(CPACK_DEBIAN_WHEELSIM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_WHEELSIM_DESCRIPTION "wheel-controller simulator for testing the roulette billboard
A test tool: it answers the wheel controller's XML-RPC methods on a loopback
address with rounds, win numbers, jackpots and the controller's commands, so
that the billboard can be tried without a wheel. It belongs on no hall
machine.")
include(CPack)
