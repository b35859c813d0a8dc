# The Debian package of both programs: `cpack -G DEB` in a build directory (scripts/package).
# Its dependencies are read off the programs by dpkg-shlibdeps, but for libarchive, which the
# programs load only for a bzip2, xz or zstd dump.

set(CPACK_PACKAGE_NAME halvorix)
set(CPACK_PACKAGE_VENDOR "Halvorix developers")
set(CPACK_PACKAGE_CONTACT "Halvorix developers <${HALVORIX_SUPPORT_MAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${HALVORIX_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "split a large SQL dump into part files below a maximum size")
set(CPACK_PACKAGE_DESCRIPTION
  "Halvorix splits a large SQL dump into numbered part files that each stay below a maximum
size, for size-limited imports such as a web upload form. Statements are never cut, multi-row
INSERT statements are cut between rows and stay valid, and every part file repeats the session
settings, the database in use and the delimiter that its statements need.

The package holds the window (halvorix) and the command-line splitter (halvorix-split).")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13")
include(CPack)
