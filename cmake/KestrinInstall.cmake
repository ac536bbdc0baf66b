# Where Debian expects the program and what makes the desktop know it (cmake --install): the
# program in bin, its desktop entry, its icon in the hicolor theme (the sizes rendered at build
# time, app/CMakeLists.txt) and the ".wlt" wallet type. Everything else the program reads is
# compiled into it.
include(GNUInstallDirs)
set(KESTRIN_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)

install(TARGETS kestrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KESTRIN_DESKTOP_DIR}/kestrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KESTRIN_DESKTOP_DIR}/kestrin-wallet.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME kestrin.xml)
install(FILES ${KESTRIN_DESKTOP_DIR}/kestrin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${KESTRIN_DESKTOP_DIR}/kestrin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
  RENAME application-x-kestrin-wallet.svg)
foreach(size ${KESTRIN_ICON_SIZES})
  set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size})
  install(FILES ${KESTRIN_ICON_DIR}/${size}x${size}/apps/kestrin.png DESTINATION ${icon_dir}/apps)
  install(FILES ${KESTRIN_ICON_DIR}/${size}x${size}/apps/kestrin.png DESTINATION ${icon_dir}/mimetypes
    RENAME application-x-kestrin-wallet.png)
endforeach()

# The install into a scratch folder: its layout, the desktop entry and wallet type as the
# desktop's own tools read them, and the installed program starting.
add_test(NAME Install.LayoutDesktopEntryAndStart
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/tests/install/check-install ${PROJECT_BINARY_DIR})
# Among the longest tests: started first, it does not end the run alone (CTest starts tests by
# falling cost when it has no timings of its own).
set_tests_properties(Install.LayoutDesktopEntryAndStart PROPERTIES COST 60)
