# Where an install puts the program (GNUInstallDirs): kvt in bin/, its media in share/kvt/, the
# authoring tools in libexec/kvt/, the README and docs in share/doc/kvt/.
include(GNUInstallDirs)
set(KVT_INSTALL_MEDIA_DIR ${CMAKE_INSTALL_DATADIR}/kvt)
set(KVT_INSTALL_TOOLS_DIR ${CMAKE_INSTALL_LIBEXECDIR}/kvt)
