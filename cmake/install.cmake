# Installing the game like a Linux game, and its Debian package (CPack):
#   bin/eggcatch                    the launcher (from packaging/eggcatch.in)
#   lib/eggcatch/eggcatch           the program itself, started in its data folder
#   share/eggcatch/                 the driver file and the pictures
#   share/applications/eggcatch.desktop, share/icons/hicolor/NxN/apps/eggcatch.png
#   share/man/man6/eggcatch.6.gz
# Included from the top-level CMakeLists.txt for every build but the browser's.
# `cpack -G DEB` in the build folder makes eggcatch_VERSION_ARCH.deb.

include(GNUInstallDirs)

set(EGGCATCH_INSTALL_PROGRAM_DIR "lib/eggcatch")  # private: not on PATH
set(EGGCATCH_INSTALL_DATA_DIR "${CMAKE_INSTALL_DATADIR}/eggcatch")
set(EGGCATCH_PACKAGING_OUT "${CMAKE_BINARY_DIR}/packaging")
# The files the program reads from its current folder.
set(EGGCATCH_DATA_FILES SVGA256.BGI
  backgrnd.bit wolf01.bit wolf02.bit arm01.bit arm02.bit arm03.bit arm04.bit
  egg01.bit egg02.bit egg03.bit egg04.bit breakegg.bit chicken.bit)
# Icon sizes: the hen (about 30 cells square) enlarged 1, 2, 4 and 8 times.
set(EGGCATCH_ICON_SIZES 32 64 128 256)
set(EGGCATCH_ICON_PICTURE "${CMAKE_SOURCE_DIR}/data/chicken.bit")

# --- the program and its files ---------------------------------------------
if(TARGET eggcatch)
  install(TARGETS eggcatch RUNTIME DESTINATION "${EGGCATCH_INSTALL_PROGRAM_DIR}")
endif()
set(data_paths)
foreach(name ${EGGCATCH_DATA_FILES})
  list(APPEND data_paths "${CMAKE_SOURCE_DIR}/data/${name}")
endforeach()
# A missing file stops the install with its name rather than giving a
# package without it.
install(FILES ${data_paths} DESTINATION "${EGGCATCH_INSTALL_DATA_DIR}")

# --- the launcher ------------------------------------------------------------
# It finds the program and the data relative to its own place, so only the
# relative paths between the install folders go into it.
file(RELATIVE_PATH EGGCATCH_BIN_TO_DATA
  "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${EGGCATCH_INSTALL_DATA_DIR}")
file(RELATIVE_PATH EGGCATCH_BIN_TO_PROGRAM
  "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${EGGCATCH_INSTALL_PROGRAM_DIR}/eggcatch")
configure_file("${CMAKE_SOURCE_DIR}/packaging/eggcatch.in"
  "${EGGCATCH_PACKAGING_OUT}/eggcatch" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
install(PROGRAMS "${EGGCATCH_PACKAGING_OUT}/eggcatch" DESTINATION "${CMAKE_INSTALL_BINDIR}")

# --- desktop entry -----------------------------------------------------------
install(FILES "${CMAKE_SOURCE_DIR}/packaging/eggcatch.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# --- man page, compressed as Debian keeps them ------------------------------
set(EGGCATCH_MAN_DATADIR "${CMAKE_INSTALL_PREFIX}/${EGGCATCH_INSTALL_DATA_DIR}")
set(EGGCATCH_MAN_PROGRAM "${CMAKE_INSTALL_PREFIX}/${EGGCATCH_INSTALL_PROGRAM_DIR}/eggcatch")
configure_file("${CMAKE_SOURCE_DIR}/packaging/eggcatch.6.in" "${EGGCATCH_PACKAGING_OUT}/eggcatch.6" @ONLY)
add_custom_command(
  OUTPUT "${EGGCATCH_PACKAGING_OUT}/eggcatch.6.gz"
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh
          "${EGGCATCH_PACKAGING_OUT}/eggcatch.6" "${EGGCATCH_PACKAGING_OUT}/eggcatch.6.gz"
  DEPENDS "${EGGCATCH_PACKAGING_OUT}/eggcatch.6"
  COMMENT "Compressing the man page"
  VERBATIM)
add_custom_target(eggcatch_manpage ALL DEPENDS "${EGGCATCH_PACKAGING_OUT}/eggcatch.6.gz")
install(FILES "${EGGCATCH_PACKAGING_OUT}/eggcatch.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

# --- icons, made at build time from the hen picture -------------------------
if(TARGET bitpng_core)
  add_executable(eggcatch_icon "${CMAKE_SOURCE_DIR}/packaging/eggcatch_icon.cpp")
  target_link_libraries(eggcatch_icon PRIVATE bitpng_core)
  set_target_properties(eggcatch_icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  if(EXISTS "${EGGCATCH_ICON_PICTURE}")
    set(icon_files)
    foreach(size ${EGGCATCH_ICON_SIZES})
      set(icon "${EGGCATCH_PACKAGING_OUT}/icons/${size}x${size}/eggcatch.png")
      add_custom_command(
        OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${EGGCATCH_PACKAGING_OUT}/icons/${size}x${size}"
        COMMAND eggcatch_icon "${EGGCATCH_ICON_PICTURE}" ${size} "${icon}"
        DEPENDS eggcatch_icon "${EGGCATCH_ICON_PICTURE}"
        COMMENT "Making the ${size}x${size} icon from data/chicken.bit"
        VERBATIM)
      list(APPEND icon_files "${icon}")
      install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
    endforeach()
    add_custom_target(eggcatch_icons ALL DEPENDS ${icon_files})
  else()
    message(WARNING "data/chicken.bit is missing: no icons are made or installed")
  endif()
else()
  message(WARNING "the bitpng library (tools/bitpng) is missing: no icons are made or installed")
endif()

# --- the Debian package ------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eggcatch)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "eggcatch developers")
set(CPACK_PACKAGE_CONTACT "eggcatch developers <dev@eggcatch.local>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: a wolf catches eggs rolling down four chutes")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Egg Catcher (Яйцехват) is a small arcade game in the style of an old DOS\n"
  "program, run on an emulated PC in a window of its own.  A wolf with a basket\n"
  "stands in a henhouse and catches the eggs rolling down four chutes; at the\n"
  "fourth broken egg he is fired.  After the game an epilogue, in Russian, is\n"
  "written to the terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
find_program(EGGCATCH_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(EGGCATCH_DPKG_SHLIBDEPS)
  # The exact libraries and versions the program links against.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libsdl2-2.0-0 (>= 2.0.12)")
endif()
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
