# A Debian package of the installed program: cpack -G DEB in a build tree.
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VENDOR "${QUILLMERE_MAKER}")
set(CPACK_PACKAGE_VERSION ${QUILLMERE_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Video bitrate calculator: which bitrate fits a movie into a size")
# The long description; CPack puts the summary above it and one blank before
# each line, so the lines stay within 79 characters to keep Debian's 80.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillmere tells you at which average video bitrate to encode a movie so that
the finished file fits a chosen size, from its length, the target size (typed
or CD presets times a count), the format and the audio track.

quillmere-calc gives the window's answer on the command line, and budgets for
today's disc and upload limits in exact arithmetic: audio tracks, extra
streams, container overhead and a margin included.

Quillmere Fit makes a video fit such a limit in a window: open the video,
choose where it must fit, see the budget, and it makes the file with ffmpeg,
checked against the limit before it is kept.")
set(CPACK_PACKAGE_CONTACT "Quillmere Software <packages@quillmere.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Linked libraries come from dpkg-shlibdeps (libqt6gui6 carries the X11
# platform plugin); the fonts the window asks for are named here, and the
# Wayland platform plugin, so that the window runs natively on a Wayland
# desktop rather than through Xwayland. ffmpeg is recommended, not required:
# making a file fit runs it as a program, and the bitrate answers need none
# of it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, fonts-wine, qt6-wayland")
set(CPACK_STRIP_FILES ON)
# The program's files only: the Designer plugin (component designer_plugin)
# would pull in Qt Designer's libraries.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
# What Debian asks of every package: a machine-readable copyright file and
# a changelog, in the package's own documentation folder.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmere)
quillmere_install_gzipped(quillmere-changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  ${CMAKE_INSTALL_DATADIR}/doc/quillmere changelog.gz)
include(CPack)
