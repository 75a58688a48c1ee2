# What `cmake --install` puts under the prefix:
#   bin/Venkal, bin/VenkalClipboardReader,  the program, the clipboard helper and the input-device
#   bin/VenkalInputDevices                  list helper it looks for beside itself
#   lib/venkal/libvenkal-content-readers.so the file readers and language recognizer, which the
#                                           program loads from <bin>/../lib/venkal on first use
#   lib/venkal/libvenkal-desktop-stores.so  the desktop's calendars, mail accounts and drafts
#                                           codec, loaded the same way by the first connector
#   lib/venkal/libvenkal-desktop-speech.so  the desktop's speech service for reading cards aloud,
#                                           loaded the same way by the first listing or reading
#   lib/venkal/libvenkal-browser-sign-in.so the browser sign-in's listener and authorization flow,
#                                           loaded the same way by the first browser sign-in
#   share/venkal/                           the resources the program finds through
#                                           <bin>/../share/venkal (fonts, symbols, pictures)
#   share/applications/<id>.desktop         the launcher entry; its id is the bundle identifier,
#                                           which the program also gives Qt as its desktop file
#   share/icons/hicolor/<n>x<n>/apps/<id>.png   the application icon
# The localization tables are compiled into the program.
include(GNUInstallDirs)

install(TARGETS Venkal VenkalClipboardReader VenkalInputDevices RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The program's own module, not a library for others: under lib/venkal whatever the libdir.
install(TARGETS venkal_content_readers venkal_desktop_stores venkal_desktop_speech venkal_browser_sign_in LIBRARY DESTINATION lib/venkal)

install(DIRECTORY
    "${PROJECT_SOURCE_DIR}/resources/AppIcon"
    "${PROJECT_SOURCE_DIR}/resources/BrandMarks"
    "${PROJECT_SOURCE_DIR}/resources/DesignAssets"
    "${PROJECT_SOURCE_DIR}/resources/Fonts"
    "${PROJECT_SOURCE_DIR}/resources/ProfileAvatars"
    "${PROJECT_SOURCE_DIR}/resources/Symbols"
    "${PROJECT_SOURCE_DIR}/resources/VoiceLab"
    "${PROJECT_SOURCE_DIR}/resources/VoiceWorkflowAppIcons"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/venkal")
# The official assistant templates, read once per run (their category names analytics events).
install(FILES "${PROJECT_SOURCE_DIR}/resources/OfficialAgentCatalog.json" DESTINATION "${CMAKE_INSTALL_DATADIR}/venkal")

# The entry names the program by its installed path, so it is written when the prefix is known:
# at install time (`cmake --install --prefix` may name another than the configured one).
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(venkal_program_at_install "${CMAKE_INSTALL_BINDIR}/Venkal")
else()
  set(venkal_program_at_install "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Venkal")
endif()
install(CODE "
  set(VENKAL_INSTALLED_PROGRAM \"${venkal_program_at_install}\")
  set(VENKAL_BUNDLE_IDENTIFIER \"${VENKAL_BUNDLE_IDENTIFIER}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/resources/DesktopEntry/venkal.desktop.in\"
    \"${PROJECT_BINARY_DIR}/desktop/${VENKAL_BUNDLE_IDENTIFIER}.desktop\" @ONLY)
")
install(FILES "${PROJECT_BINARY_DIR}/desktop/${VENKAL_BUNDLE_IDENTIFIER}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

foreach(size 16 24 32 48 64 128 256 512)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/AppIcon/venkal_${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
    RENAME "${VENKAL_BUNDLE_IDENTIFIER}.png")
endforeach()

# The same layout as a list, relative to the prefix, for the voice lab's installer preview: a
# folder entry ends in "/". A test installs into a temporary prefix and compares the list with
# install_manifest.txt, so a change above that forgets this list fails it.
set(venkal_install_layout
  "${CMAKE_INSTALL_BINDIR}/Venkal"
  "${CMAKE_INSTALL_BINDIR}/VenkalClipboardReader"
  "${CMAKE_INSTALL_BINDIR}/VenkalInputDevices"
  "lib/venkal/$<TARGET_FILE_NAME:venkal_content_readers>"
  "lib/venkal/$<TARGET_FILE_NAME:venkal_desktop_stores>"
  "lib/venkal/$<TARGET_FILE_NAME:venkal_desktop_speech>"
  "lib/venkal/$<TARGET_FILE_NAME:venkal_browser_sign_in>")
foreach(folder AppIcon BrandMarks DesignAssets Fonts ProfileAvatars Symbols VoiceLab VoiceWorkflowAppIcons)
  list(APPEND venkal_install_layout "${CMAKE_INSTALL_DATADIR}/venkal/${folder}/")
endforeach()
list(APPEND venkal_install_layout
  "${CMAKE_INSTALL_DATADIR}/venkal/OfficialAgentCatalog.json"
  "${CMAKE_INSTALL_DATADIR}/applications/${VENKAL_BUNDLE_IDENTIFIER}.desktop")
foreach(size 16 24 32 48 64 128 256 512)
  list(APPEND venkal_install_layout "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/${VENKAL_BUNDLE_IDENTIFIER}.png")
endforeach()
list(JOIN venkal_install_layout "|" venkal_install_layout_text)
target_compile_definitions(venkal_voice_lab PRIVATE VENKAL_INSTALL_LAYOUT="${venkal_install_layout_text}")
