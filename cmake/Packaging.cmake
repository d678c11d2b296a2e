# The Debian package (cpack -G DEB, or make deb): everything `cmake --install`
# puts under the prefix, installed under /usr. The libraries' packages are
# found by dpkg-shlibdeps; the Qt platform plugins are named by hand, since
# no program links them. Debian's shared-mime-info, desktop-file-utils,
# hicolor-icon-theme and man-db update their caches through their own
# triggers, and so does GdkPixbuf: a file put in its loader folder activates
# libgdk-pixbuf's trigger, which runs gdk-pixbuf-query-loaders and so
# registers the STI loader; the package needs no scripts. The Qt image
# plugins need no registration (Qt looks in its plugin folder).
#
# Two packages, as Debian splits its image plugins by Qt: velmora (the
# install component "velmora": the programs, the desktop files, the Qt 6
# plugin and the GdkPixbuf loader), which needs no Qt 5, and, when the Qt 5
# plugin was built, velmora-qt5-plugin (the component "qt5plugin": that
# plugin alone, its core linked in), for Qt 5 programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL velmora)
if(TARGET qsti_qt5)
  list(APPEND CPACK_COMPONENTS_ALL qt5plugin)
endif()
set(CPACK_DEBIAN_VELMORA_PACKAGE_NAME velmora)
set(CPACK_DEBIAN_QT5PLUGIN_PACKAGE_NAME velmora-qt5-plugin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@localhost>")
# Each package's summary is the first line of its description (a summary
# of CPack's own would head both packages' descriptions).
set(VELMORA_SUMMARY "viewer for the sprite images and libraries of the game JA2")
# The long description; CPack indents its lines and marks the empty one.
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora shows STI images (palette-indexed pages in a run-length scheme, or
one 16-bit picture), the STI images inside SLF libraries and BMP pictures,
one page at a time or all pages on one sheet, and saves and copies them.

The package also holds velmora-cli, which lists, exports and edits STI
images and lists and unpacks SLF libraries, a thumbnailer that shows STI
images in the file manager, and the readers through which other image
viewers open STI images: a Qt 6 image plugin and a GdkPixbuf loader. The
Qt 5 image plugin is in the package velmora-qt5-plugin.")
set(CPACK_DEBIAN_VELMORA_DESCRIPTION "${VELMORA_SUMMARY}
${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_QT5PLUGIN_DESCRIPTION "Qt 5 image plugin for the sprite images of the game JA2
The Qt image plugin libqsti.so for Qt 5: Qt 5 programs that read pictures
through QImageReader (image viewers such as qimgv, and Debian 12's KDE
programs) open STI images with it, the first page or the 16-bit picture,
and step through the pages. The viewer itself and the Qt 6 plugin are in
the package velmora.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_VELMORA_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_VELMORA_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_VELMORA_PACKAGE_SUGGESTS "bash-completion, velmora-qt5-plugin")
# The plugin reads STI images by their content, which the system's MIME
# database knows once velmora is installed.
set(CPACK_DEBIAN_QT5PLUGIN_PACKAGE_RECOMMENDS "velmora")
include(CPack)
