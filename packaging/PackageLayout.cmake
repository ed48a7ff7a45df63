# Run by CPack on the staged package tree, before it is packed: the desktop
# files go where the desktop looks for them, the commands onto the PATH, and
# the tree is marked as a package's (the programs then never write into it).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(app "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${app}/KOVA2k")
  message(FATAL_ERROR "PackageLayout: no programs in ${app}")
endif()

# The debugging information stays in the build.
foreach(program KOVA2k KOVAMusicPlayer CheatUpdater/KOVAUpdate kovadb)
  execute_process(COMMAND "${CPACK_KOVA_STRIP}" --strip-unneeded --remove-section=.comment
                          --remove-section=.note "${app}/${program}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "PackageLayout: cannot strip ${program}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${root}/usr")
file(RENAME "${app}/share" "${root}/usr/share")

file(MAKE_DIRECTORY "${root}/usr/bin")
foreach(program KOVA2k KOVAMusicPlayer CheatUpdater/KOVAUpdate kovadb)
  get_filename_component(name "${program}" NAME)
  file(CREATE_LINK "${CPACK_PACKAGING_INSTALL_PREFIX}/${program}" "${root}/usr/bin/${name}" SYMBOLIC)
endforeach()

file(WRITE "${app}/kovador-package"
  "Installed by the kovador package. The programs keep each user's data in\n"
  "$XDG_DATA_HOME/Kovador (by default ~/.local/share/Kovador), filled from here\n"
  "the first time they start.\n")

# Debian's copyright file and changelog.
set(doc "${root}/usr/share/doc/kovador")
file(MAKE_DIRECTORY "${doc}")
file(WRITE "${doc}/copyright"
  "Kovador!\n\n"
  "Copyright (C) 2026 The Kovador developers\n\n"
  "Kovador! and its sample data are written by the Kovador developers.\n")
file(WRITE "${doc}/changelog.Debian"
  "kovador (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n\n"
  "  * The three programs and kovadb under /opt/kovador, with desktop entries,\n"
  "    icons, AppStream data and manual pages; each user's data in\n"
  "    $XDG_DATA_HOME/Kovador.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  Sun, 13 Dec 2026 12:00:00 +0000\n")
# Debian wants it compressed without a name or time stamp inside.
execute_process(COMMAND gzip -9n "${doc}/changelog.Debian" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "PackageLayout: cannot compress the changelog")
endif()
