# The Debian package (cpack -G DEB, or make deb): everything `cmake --install`
# puts under the prefix, installed under /usr. The libraries' packages are
# found by dpkg-shlibdeps; the Qt platform plugins are named by hand, since
# no program links them. Debian's shared-mime-info, desktop-file-utils,
# hicolor-icon-theme and man-db update their caches through their own
# triggers, and so does GdkPixbuf: a file put in its loader folder activates
# libgdk-pixbuf's trigger, which runs gdk-pixbuf-query-loaders and so
# registers the STI loader; the package needs no scripts. The Qt image
# plugins need no registration (Qt looks in its plugin folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the sprite images and libraries of the game JA2")
# The long description; CPack indents its lines and marks the empty one.
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora shows STI images (palette-indexed pages in a run-length scheme, or
one 16-bit picture), the STI images inside SLF libraries and BMP pictures,
one page at a time or all pages on one sheet, and saves and copies them.

The package also holds velmora-cli, which lists, exports and edits STI
images and lists and unpacks SLF libraries, a thumbnailer that shows STI
images in the file manager, and the readers through which other image
viewers open STI images: a Qt image plugin (Qt 6 and Qt 5) and a GdkPixbuf
loader.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
include(CPack)
