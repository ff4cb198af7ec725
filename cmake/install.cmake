# What `cmake --install` puts where, the host author's kit (rdxc.pc and the
# CMake package rdxc) and the Debian package built from the same rules.
#
# The plug-in reads its directory file from Plugins/ beside the host
# program, so the reference host lives in a folder of its own with the
# plug-in in Plugins/ beside it, and bin/ only holds a link to it:
#
#   bin/rdxc-host -> ../lib/rdxc/rdxc-host
#   lib/rdxc/Plugins/librdxc.so, lib/rdxc/Plugins/Russia.DOM
#   include/rdxc.h, include/rdxc_names.h, share/pkgconfig/rdxc.pc, lib/cmake/rdxc/
#   share/doc/rdxc/ (READMEs, examples), share/man/man1/rdxc-host.1.gz
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A private folder of the package, as Debian keeps one in /usr/lib/PACKAGE;
# not the multiarch library folder, which holds public libraries only.
set(RDXC_INSTALL_HOSTDIR lib/rdxc)
set(RDXC_INSTALL_PLUGINDIR ${RDXC_INSTALL_HOSTDIR}/Plugins)
set(RDXC_INSTALL_CMAKEDIR lib/cmake/rdxc)
# Arch-independent: the file only names the header and paths in lib/rdxc.
set(RDXC_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_DATADIR}/pkgconfig)
set(RDXC_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/rdxc)
set(RDXC_STAGE ${PROJECT_BINARY_DIR}/install-stage)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS rdxc-host RUNTIME DESTINATION ${RDXC_INSTALL_HOSTDIR})
# A plug-in is opened, never run: no execute bits.
install(TARGETS rdxc LIBRARY DESTINATION ${RDXC_INSTALL_PLUGINDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/data/Russia.DOM DESTINATION ${RDXC_INSTALL_PLUGINDIR})

# The link is made here and installed as a link; /proc/self/exe names the
# program behind it, so the program finds Plugins/ beside its real file.
file(MAKE_DIRECTORY ${RDXC_STAGE}/bin)
file(CREATE_LINK ../${RDXC_INSTALL_HOSTDIR}/rdxc-host ${RDXC_STAGE}/bin/rdxc-host SYMBOLIC)
install(FILES ${RDXC_STAGE}/bin/rdxc-host DESTINATION ${CMAKE_INSTALL_BINDIR})

# The kit: a host needs the record layout and where the plug-in is, and
# links nothing of it, since it opens the plug-in with dlopen.
add_library(rdxc_headers INTERFACE)
set_target_properties(rdxc_headers PROPERTIES EXPORT_NAME headers)
target_include_directories(rdxc_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS rdxc_headers EXPORT rdxcTargets)
install(FILES ${PROJECT_SOURCE_DIR}/include/rdxc.h ${PROJECT_SOURCE_DIR}/include/rdxc_names.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT rdxcTargets NAMESPACE rdxc:: FILE rdxc-targets.cmake DESTINATION ${RDXC_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/rdxc-config.cmake.in ${RDXC_STAGE}/rdxc-config.cmake
  INSTALL_DESTINATION ${RDXC_INSTALL_CMAKEDIR}
  PATH_VARS RDXC_INSTALL_PLUGINDIR)
write_basic_package_version_file(${RDXC_STAGE}/rdxc-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${RDXC_STAGE}/rdxc-config.cmake ${RDXC_STAGE}/rdxc-config-version.cmake
        DESTINATION ${RDXC_INSTALL_CMAKEDIR})

# pkg-config wants absolute paths, and the prefix is only known when
# installing: cmake --install --prefix, or /usr under the Debian package's
# DESTDIR. The rest of the file is filled in now.
set(RDXC_PREFIX @RDXC_PREFIX@)
configure_file(${PROJECT_SOURCE_DIR}/cmake/rdxc.pc.in ${RDXC_STAGE}/rdxc.pc.in @ONLY)
install(CODE "
  set(RDXC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(pc \"\${CMAKE_INSTALL_PREFIX}/${RDXC_INSTALL_PKGCONFIGDIR}/rdxc.pc\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${pc}\")
  configure_file(\"${RDXC_STAGE}/rdxc.pc.in\" \"\$ENV{DESTDIR}\${pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc}\")
")

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${RDXC_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/host/README.md DESTINATION ${RDXC_INSTALL_DOCDIR} RENAME README.host.md)
install(FILES ${PROJECT_SOURCE_DIR}/directory/README.md DESTINATION ${RDXC_INSTALL_DOCDIR} RENAME README.directory.md)
install(FILES ${PROJECT_SOURCE_DIR}/examples/host/example_host.c ${PROJECT_SOURCE_DIR}/examples/host/CMakeLists.txt
              ${PROJECT_SOURCE_DIR}/examples/host/Makefile DESTINATION ${RDXC_INSTALL_DOCDIR}/examples/host)
install(FILES ${PROJECT_SOURCE_DIR}/data/sample.cbr DESTINATION ${RDXC_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${RDXC_INSTALL_DOCDIR})

# Debian wants the manual page and the changelog compressed, byte for byte
# the same on every build (gzip -n keeps no name or time).
set(RDXC_GZIPPED)
foreach(pair "packaging/rdxc-host.1;rdxc-host.1.gz" "packaging/changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 gzipped)
  add_custom_command(OUTPUT ${RDXC_STAGE}/${gzipped}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${source} > ${RDXC_STAGE}/${gzipped}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND RDXC_GZIPPED ${RDXC_STAGE}/${gzipped})
endforeach()
add_custom_target(rdxc_gzipped_docs ALL DEPENDS ${RDXC_GZIPPED})
install(FILES ${RDXC_STAGE}/rdxc-host.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${RDXC_STAGE}/changelog.gz DESTINATION ${RDXC_INSTALL_DOCDIR})

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

# cpack -G DEB (or the package target): rdxc_VERSION_ARCH.deb, installed in
# /usr. Its dependencies come from dpkg-shlibdeps over the ELF files, plus
# what is loaded at run time and never linked: the Qt SQL driver for the
# host's SQLite log and the country file the host resolves calls with. The
# platform plug-ins (xcb, offscreen) come with libqt6gui6.
set(RDXC_PACKAGE_MAINTAINER "rdxc maintainers <rdxc@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rdxc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Russian DX Contest scoring plug-in for logging programs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A logging program loads librdxc.so, hands it every QSO of a Russian DX
Contest log and learns whether it is a duplicate, what it scores and whether
it brings a new multiplier. The plug-in keeps the band statistics and the
claimed score in a small window, recounts the log from the host's Qt SQL
database, shows the oblast codes worked and looks up a prefix's oblast.
.
rdxc-host, the reference host, scores Cabrillo and ADIF logs with it from
the command line. The record layout header rdxc.h, rdxc.pc and the CMake
package rdxc are for authors of other hosts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RDXC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, hamradio-files")
# Without XWayland a Wayland session needs Qt's own Wayland platform.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
include(CPack)
