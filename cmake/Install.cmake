# Installation and the Debian package, included from the top CMakeLists.txt.
#
#   bin/quillPath1_v1
#   share/applications/org.quillpath.quillPath1_v1.desktop
#   share/icons/hicolor/<size>/apps/org.quillpath.quillPath1_v1.png  (made here)
#   share/man/man1/quillPath1_v1.1.gz
#   share/metainfo/org.quillpath.quillPath1_v1.metainfo.xml
#   share/doc/quillpath1-v1/   README.md, LICENSE, CHANGELOG.md, CITATION.cff,
#                              copyright, changelog.Debian.gz, docs/ (with the
#                              sidecar's schema), examples/, python/examples/
#   lib/python3/dist-packages/quillpath/ (prefix /usr), else
#   lib/python3.<minor>/dist-packages/quillpath/   the Python package
#
# cmake --install build [--prefix P] installs them; cpack (make package)
# makes a .deb of them.
include(GNUInstallDirs)

set(QP_APP_ID org.quillpath.quillPath1_v1)
# The day the release named by the project's version was made (AppStream).
set(QP_RELEASE_DATE 2026-12-17)
set(QP_DIST ${CMAKE_SOURCE_DIR}/dist)

# ---- hicolor icons: one PNG for every image of the tool's icon.
set(QP_ICON_TREE ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icons/icons.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QP_ICON_TREE}
  COMMAND make_icons ${QP_ICON_ICO} ${QP_ICON_TREE} ${QP_APP_ID}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/icons/icons.stamp
  DEPENDS make_icons ${QP_ICON_ICO}
  COMMENT "Making the hicolor icons from ${QP_ICON_ICO}"
  VERBATIM)
add_custom_target(qp_icons ALL DEPENDS ${CMAKE_BINARY_DIR}/icons/icons.stamp)

# ---- files that carry the version.
# The documentation's folder has the Debian package's name, as Debian wants.
set(QP_PACKAGE_NAME quillpath1-v1)
set(QP_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${QP_PACKAGE_NAME})
set(QP_MAINTAINER "quillPath maintainers <maintainers@quillpath.org>")
configure_file(${QP_DIST}/quillPath1_v1.1.in ${CMAKE_BINARY_DIR}/dist/quillPath1_v1.1 @ONLY)
configure_file(${QP_DIST}/${QP_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/dist/${QP_APP_ID}.metainfo.xml @ONLY)

# ---- compressed as Debian installs them (gzip -n: no name or time inside,
# so the same sources give the same bytes): the manual page, and the
# package's changelog made from CHANGELOG.md.
set(QP_MAN_GZ ${CMAKE_BINARY_DIR}/dist/quillPath1_v1.1.gz)
set(QP_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz)
add_custom_command(OUTPUT ${QP_MAN_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/dist/quillPath1_v1.1 > ${QP_MAN_GZ}
  DEPENDS ${CMAKE_BINARY_DIR}/dist/quillPath1_v1.1 ${QP_DIST}/quillPath1_v1.1.in
  COMMENT "Compressing the manual page")
add_custom_command(OUTPUT ${QP_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DOUT=${CMAKE_BINARY_DIR}/dist/changelog.Debian
          -DPACKAGE=${QP_PACKAGE_NAME} -DMAINTAINER=${QP_MAINTAINER} -P ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND gzip -9 -n -f ${CMAKE_BINARY_DIR}/dist/changelog.Debian
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMENT "Making the Debian changelog from CHANGELOG.md"
  VERBATIM)
add_custom_target(qp_dist_files ALL DEPENDS ${QP_MAN_GZ} ${QP_CHANGELOG_GZ})

install(TARGETS quillPath1_v1 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QP_DIST}/${QP_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${QP_ICON_TREE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${QP_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/dist/${QP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES README.md LICENSE CHANGELOG.md CITATION.cff ${QP_DIST}/copyright ${QP_CHANGELOG_GZ}
  DESTINATION ${QP_DOC_DIR})
install(DIRECTORY docs examples DESTINATION ${QP_DOC_DIR})
# The Python package's examples, where docs/python.md links to them.
install(DIRECTORY python/examples DESTINATION ${QP_DOC_DIR}/python PATTERN __pycache__ EXCLUDE)

# ---- the Python package quillpath (python/quillpath, sources only: no
# bytecode). Where Debian's Python looks: lib/python3/dist-packages under
# /usr (the Debian package, make install PREFIX=/usr), else
# lib/python3.<minor>/dist-packages of the build machine's python3 (as
# /usr/local/lib/python3.11/dist-packages). The prefix is known only when
# installing (cmake --install --prefix, cpack), so the folder is chosen then.
file(GLOB QP_PYTHON_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/quillpath/*.py)
find_program(QP_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QP_PYTHON3 python3)
set(QP_PYTHON3_MINOR "")
if(QP_PYTHON3)
  execute_process(COMMAND ${QP_PYTHON3} -c "import sys; print(sys.version_info[1])"
    OUTPUT_VARIABLE QP_PYTHON3_MINOR OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
install(CODE "
  set(qp_python_lib lib/python3/dist-packages)
  if(NOT \"\${CMAKE_INSTALL_PREFIX}\" MATCHES \"^/usr/?$\" AND NOT \"${QP_PYTHON3_MINOR}\" STREQUAL \"\")
    set(qp_python_lib lib/python3.${QP_PYTHON3_MINOR}/dist-packages)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${qp_python_lib}/quillpath\" TYPE FILE
       FILES ${QP_PYTHON_FILES})
")

# ---- the Debian package (make package). Debian package names take no
# capitals or underscores, hence quillpath1-v1.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QP_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Records the mouse trajectory with a live strip chart")
set(CPACK_PACKAGE_DESCRIPTION "A desktop tool that samples the mouse cursor at a fixed period
and appends its position, in the units of a -1..1 grid, to a text file, one
line per tick, while a two-channel strip chart scrolls the values live.
Recordings can be started from the command line for scripted experiments.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages come from dpkg-shlibdeps; the fonts are
# found at run time through fontconfig, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum, fonts-dejavu-core")
# The Python package quillpath is for experiment scripts; the tool runs
# without Python.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3")
include(CPack)

# ---- the tests of all this: install into a temporary prefix, make the
# package into a temporary folder, and check what comes out.
if(QP_BUILD_TESTS)
  add_test(NAME install_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  add_test(NAME package_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  add_test(NAME uninstall_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/uninstall_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  # Each rewrites the build's install_manifest.txt.
  set_tests_properties(install_test package_test uninstall_test PROPERTIES TIMEOUT 600
    RESOURCE_LOCK install_manifest)
  # The citation, the changelog and the package's changelog name this
  # version and its day.
  add_test(NAME release_files
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/docs/release_files_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${PROJECT_VERSION} ${QP_RELEASE_DATE})
endif()
