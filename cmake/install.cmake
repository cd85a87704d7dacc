# Installing the game as Debian installs games, and its Debian package (CPack):
#   games/eggcatch                  the launcher (from packaging/eggcatch.in);
#                                   bin/eggcatch under any prefix but /usr and
#                                   /usr/local, whose games/ is on PATH
#   lib/games/eggcatch/eggcatch     the program itself, started in its data folder
#   share/games/eggcatch/           the driver file and the pictures
#   share/applications/eggcatch.desktop, share/icons/hicolor/NxN/apps/eggcatch.png
#   share/man/man6/eggcatch.6.gz
#   share/doc/eggcatch/copyright, changelog.gz
# Included from the top-level CMakeLists.txt for every build but the browser's.
# `cpack -G DEB` in the build folder makes eggcatch_VERSION_ARCH.deb
# (tools/make-deb.sh does it all).

include(GNUInstallDirs)

# The command goes where players' PATH finds it: Debian's PATH for users has
# /usr/games and /usr/local/games; in a home folder ~/.local/bin is the place.
# Any of the folders may be given as an absolute path (CMAKE_INSTALL_BINDIR,
# CMAKE_INSTALL_LIBDIR, CMAKE_INSTALL_DATADIR), and is then used as it is.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(bin_dir "${CMAKE_INSTALL_BINDIR}")
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/*$")
  set(bin_dir games)
else()
  set(bin_dir "${CMAKE_INSTALL_BINDIR}")
endif()
# Kept in the cache for the install tests (tests/install/check_install.sh).
set(EGGCATCH_INSTALL_BIN_DIR "${bin_dir}" CACHE INTERNAL "where the command goes under the prefix")
# The program is private, not on PATH: in lib/games as Debian keeps games'
# programs (not in GNUInstallDirs' lib/<triplet>), unless the libdir given
# is an absolute one.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(EGGCATCH_INSTALL_PROGRAM_DIR "${CMAKE_INSTALL_LIBDIR}/games/eggcatch")
else()
  set(EGGCATCH_INSTALL_PROGRAM_DIR "lib/games/eggcatch")
endif()
set(EGGCATCH_INSTALL_DATA_DIR "${CMAKE_INSTALL_DATADIR}/games/eggcatch")
set(EGGCATCH_INSTALL_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/eggcatch")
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
  # A stripped install (the package's) also drops the compiler's notes, as
  # Debian's own packaging strips programs.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${EGGCATCH_INSTALL_PROGRAM_DIR}/eggcatch\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
set(data_paths)
foreach(name ${EGGCATCH_DATA_FILES})
  list(APPEND data_paths "${CMAKE_SOURCE_DIR}/data/${name}")
endforeach()
# A missing file stops the install with its name rather than giving a
# package without it.
install(FILES ${data_paths} DESTINATION "${EGGCATCH_INSTALL_DATA_DIR}")

# --- the launcher ------------------------------------------------------------
# Made as it is installed, when the prefix is known (`cmake --install
# --prefix` can change it): the program and the data are found relative to
# the launcher's own place where both lie under the prefix with it, so the
# installed tree can move; a folder given as an absolute path, or reached
# from a launcher in one, is named by its absolute path.
configure_file("${CMAKE_SOURCE_DIR}/cmake/install_launcher.cmake.in"
  "${EGGCATCH_PACKAGING_OUT}/install_launcher.cmake" @ONLY)
install(SCRIPT "${EGGCATCH_PACKAGING_OUT}/install_launcher.cmake")

# --- desktop entry -----------------------------------------------------------
install(FILES "${CMAKE_SOURCE_DIR}/packaging/eggcatch.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# --- man page, compressed as Debian keeps them ------------------------------
include("${CMAKE_SOURCE_DIR}/cmake/launcher_paths.cmake")
eggcatch_full_path(EGGCATCH_MAN_DATADIR "${EGGCATCH_INSTALL_DATA_DIR}")
eggcatch_full_path(EGGCATCH_MAN_PROGRAM "${EGGCATCH_INSTALL_PROGRAM_DIR}/eggcatch")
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

# --- copyright and changelog, in the package's documentation folder ---------
# The changelog is kept by hand in Debian's format; its newest entry must be
# the project's version.
file(STRINGS "${CMAKE_SOURCE_DIR}/packaging/changelog" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^eggcatch \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins '${changelog_top}': "
    "its newest entry must be for version ${PROJECT_VERSION}")
endif()
add_custom_command(
  OUTPUT "${EGGCATCH_PACKAGING_OUT}/changelog.gz"
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh
          "${CMAKE_SOURCE_DIR}/packaging/changelog" "${EGGCATCH_PACKAGING_OUT}/changelog.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/changelog"
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(eggcatch_changelog ALL DEPENDS "${EGGCATCH_PACKAGING_OUT}/changelog.gz")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${EGGCATCH_PACKAGING_OUT}/changelog.gz"
  DESTINATION "${EGGCATCH_INSTALL_DOC_DIR}")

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
# The Maintainer field: -DEGGCATCH_MAINTAINER="Name <address>" at configure
# time; by default the packager that Debian's own tools take from the
# environment (DEBFULLNAME and DEBEMAIL, as dch does), else the project.
set(eggcatch_default_maintainer "Egg Catcher developers <eggcatch@example.org>")
if(NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if("$ENV{DEBEMAIL}" MATCHES "<")
    set(eggcatch_default_maintainer "$ENV{DEBEMAIL}")
  elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(eggcatch_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  endif()
endif()
set(EGGCATCH_MAINTAINER "${eggcatch_default_maintainer}" CACHE STRING
  "The Debian package's Maintainer field, as Name <address>")
if(NOT EGGCATCH_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "EGGCATCH_MAINTAINER is '${EGGCATCH_MAINTAINER}': "
    "it must read Name <user@domain>")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eggcatch)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the eggcatch authors")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_CONTACT "${EGGCATCH_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EGGCATCH_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: a wolf catches eggs rolling down four chutes")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Egg Catcher (Яйцехват) is a small arcade game in the style of an old DOS\n"
  "program, run on an emulated PC in a window of its own.  A wolf with a basket\n"
  "stands in a henhouse and catches the eggs rolling down four chutes; at the\n"
  "fourth broken egg he is fired.  After the game an epilogue, in Russian, is\n"
  "written to the terminal.\n"
  "\n"
  "The game is free software under the MIT licence.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# `man 6 eggcatch` needs man-db; the package plays without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS man-db)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package installs under /usr, CPack's default for a .deb.  (Setting
# CPACK_PACKAGING_INSTALL_PREFIX would move the source archive's tree
# under usr/ as well.)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Folders as Debian makes them (rwxr-xr-x), whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(EGGCATCH_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(EGGCATCH_DPKG_SHLIBDEPS)
  # The exact libraries and versions the program links against.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libsdl2-2.0-0 (>= 2.0.12), libx11-6, libinih1 (>= 55)")
endif()
set(CPACK_SOURCE_GENERATOR TXZ)
# The source archive, eggcatch.tar.xz, unpacks into eggcatch/, the folder
# the README's commands name.  (CPack names an archive after its folder.)
set(CPACK_SOURCE_PACKAGE_FILE_NAME eggcatch)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git(/|$)" "/build[^/]*/" "/node_modules/")
include(CPack)
