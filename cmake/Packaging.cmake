# Installation of the program and its manual page, and `uninstall`, which
# removes exactly those files again. The Debian package is built from
# debian/ by debhelper on top of these rules (packaging/build-deb).

include(GNUInstallDirs)

# The page in the source tree carries a real version, so that it reads right
# from there; the installed page always carries the version being built.
set(rp_man_source ${PROJECT_SOURCE_DIR}/doc/routeplotter.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rp_man_source})
file(READ ${rp_man_source} rp_man_page)
string(REGEX REPLACE "^(\\.TH [^\n]*\")routeplotter [^\"]*\"" "\\1routeplotter ${PROJECT_VERSION}\""
       rp_man_page "${rp_man_page}")
set(rp_man_built "")
if(EXISTS ${PROJECT_BINARY_DIR}/routeplotter.1)
  file(READ ${PROJECT_BINARY_DIR}/routeplotter.1 rp_man_built)
endif()
if(NOT rp_man_built STREQUAL rp_man_page)
  file(WRITE ${PROJECT_BINARY_DIR}/routeplotter.1 "${rp_man_page}")
endif()

# The package's version is the changelog's; it must be the version built.
set(rp_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
if(EXISTS ${rp_changelog})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rp_changelog})
  file(STRINGS ${rp_changelog} rp_changelog_head LIMIT_COUNT 1)
  string(REGEX MATCH "\\(([^)-]*)" rp_changelog_version "${rp_changelog_head}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog is at version ${CMAKE_MATCH_1} but the project is at "
                        "${PROJECT_VERSION}: add a changelog entry (dch -v ${PROJECT_VERSION})")
  endif()
endif()

set(rp_installed_files ${CMAKE_INSTALL_BINDIR}/routeplotter ${CMAKE_INSTALL_MANDIR}/man1/routeplotter.1)
install(TARGETS routeplotter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/routeplotter.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

configure_file(${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake.in ${PROJECT_BINARY_DIR}/uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/uninstall.cmake
                  COMMENT "Removing the installed files" VERBATIM)
