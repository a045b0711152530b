# cmake --install <build> --prefix P
#   P/lib/optivra/bin/   the program folder as the build has it (program, shared libraries,
#                        resources/, the skin, the control layout, the alarm sounds, the
#                        directory-server and image-server lists), read-only at run time
#   P/lib/optivra/Lang/  the language files (the program folder's ..\Lang)
#   P/bin/Optivra        a link to the program
#   P/lib/lib{Storvex,Hubcast,Plovix}.so and P/include/optivra/  the libraries for other programs
#   P/share/applications/optivra.desktop, P/share/icons/hicolor/32x32/apps/optivra.png
# The user's state never goes here: it lives in $XDG_CONFIG_HOME/Optivra.
set(ZELK_PROGRAM_DIR lib/optivra/bin)
set(ZELK_INSTALLED_TARGETS Optivra Storvex Hubcast Plovix ZelkPlatform ZelkPlatformUi ZelkPlatformAudio ZelkNetwork)
# Found beside each other in the program folder, and from the links in P/lib.
set_target_properties(${ZELK_INSTALLED_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/optivra/bin")
install(TARGETS ${ZELK_INSTALLED_TARGETS} RUNTIME DESTINATION ${ZELK_PROGRAM_DIR} LIBRARY DESTINATION ${ZELK_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/resources ${CMAKE_BINARY_DIR}/bin/Optivra-11Skin
                  ${CMAKE_BINARY_DIR}/bin/Optivra-11Cfg ${CMAKE_BINARY_DIR}/bin/Optivra-11Sound
                  ${CMAKE_BINARY_DIR}/bin/DServer ${CMAKE_BINARY_DIR}/bin/ImageServer DESTINATION ${ZELK_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/Lang DESTINATION lib/optivra)

install(FILES storage/storvex.h storage/export.h DESTINATION include/optivra/storage)
install(FILES platevent/Hubcast.h platevent/HubcastExport.h DESTINATION include/optivra/platevent)
install(FILES plovix/PlovixIds.h DESTINATION include/optivra/plovix)
install(FILES platform/com/com.h DESTINATION include/optivra/platform/com)
install(FILES platform/export.h platform/wintypes.h DESTINATION include/optivra/platform)

install(FILES ${CMAKE_BINARY_DIR}/bin/resources/icon_300.png DESTINATION share/icons/hicolor/32x32/apps
        RENAME optivra.png)
# The links and the desktop entry name the prefix given at install time.
install(CODE "
  set(prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${prefix}/bin\" \"\${prefix}/share/applications\")
  file(CREATE_LINK ../${ZELK_PROGRAM_DIR}/Optivra \"\${prefix}/bin/Optivra\" SYMBOLIC)
  foreach(library Storvex Hubcast Plovix)
    file(CREATE_LINK optivra/bin/lib\${library}.so \"\${prefix}/lib/lib\${library}.so\" SYMBOLIC)
  endforeach()
  file(READ \"${PROJECT_SOURCE_DIR}/assets/desktop/optivra.desktop.in\" entry)
  string(REPLACE \"@OPTIVRA_PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/bin/Optivra\" entry \"\${entry}\")
  file(WRITE \"\${prefix}/share/applications/optivra.desktop\" \"\${entry}\")
  message(STATUS \"Installing: \${prefix}/bin/Optivra, \${prefix}/share/applications/optivra.desktop\")
")
