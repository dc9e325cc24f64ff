# Installs Quillow like a desktop application and packages it as a .deb through CPack.
#
#   <prefix>/bin/quillow                      launcher: runs the game from its data folder
#   <prefix>/libexec/quillow/quillow          the game itself (it reads data/ relative to the
#                                             working directory, so it is not put on PATH)
#   <prefix>/share/quillow/data/              sprite sheet, effects and music
#   <prefix>/share/applications/quillow.desktop
#   <prefix>/share/icons/hicolor/NxN/apps/quillow.png
#   <prefix>/share/metainfo/io.github.quillow.Quillow.metainfo.xml
#
# Every destination is relative, so `cmake --install <build> --prefix <anywhere>` works.
include(GNUInstallDirs)

# Installing and packaging take what was built and never start a build of their own (tests run
# cpack while the tree is in use).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(QUILLOW_APP_ID io.github.quillow.Quillow)
set(QUILLOW_HOMEPAGE https://github.com/quillow/quillow)
set(QUILLOW_RELEASE_DATE 2025-01-01)
set(QUILLOW_GAME_DIR ${CMAKE_INSTALL_LIBEXECDIR}/quillow)
set(QUILLOW_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/quillow)

# The launcher finds the game and its data relative to its own folder.
function(quillow_relative_to_bin out dir)
  set(root /quillow-prefix)
  foreach(d bin dir)
    if(d STREQUAL "bin")
      set(p ${CMAKE_INSTALL_BINDIR})
    else()
      set(p ${dir})
    endif()
    if(NOT IS_ABSOLUTE "${p}")
      set(p ${root}/${p})
    endif()
    set(abs_${d} ${p})
  endforeach()
  file(RELATIVE_PATH rel ${abs_bin} ${abs_dir})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()
quillow_relative_to_bin(QUILLOW_LAUNCH_GAME_DIR ${QUILLOW_GAME_DIR})
quillow_relative_to_bin(QUILLOW_LAUNCH_SHARE_DIR ${QUILLOW_SHARE_DIR})

set(QUILLOW_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quillow.sh.in ${QUILLOW_PACKAGING_OUT}/quillow @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/metainfo.xml.in
  ${QUILLOW_PACKAGING_OUT}/${QUILLOW_APP_ID}.metainfo.xml @ONLY)

install(TARGETS quillow RUNTIME DESTINATION ${QUILLOW_GAME_DIR})
install(PROGRAMS ${QUILLOW_PACKAGING_OUT}/quillow DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${QUILLOW_SHARE_DIR}/data
  PATTERN ".*" EXCLUDE)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quillow.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${QUILLOW_PACKAGING_OUT}/${QUILLOW_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Where Debian keeps a package's notices: the SoundFont's the music is played with.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillow)

# Debian package: quillow_<version>_<arch>.deb, depending on the libraries the game links.
set(CPACK_PACKAGE_NAME quillow)
set(CPACK_PACKAGE_VENDOR "Rennik")
set(CPACK_PACKAGE_CONTACT "Rennik <rennik@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "short 2D art game about a flower head and its petals")
set(CPACK_PACKAGE_DESCRIPTION "Quillow is a short single-player art game: eight scenes joined by
white fades around one recurring figure, a round flower head with a ring of
rippling petals. One key is all it takes to play.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUILLOW_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL loads libGL at run time, so no linked library names it; Mesa supplies the driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
