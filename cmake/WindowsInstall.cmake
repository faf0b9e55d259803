# The installed Windows program: velmora.exe with its modules (velmora-online.dll, velmora-audio.dll),
# the high-density pictures (velmora-dense.rcc), the sounds and the help beside it, velmora-engine.exe,
# and Qt's own DLLs and plugins put there by windeployqt. `cmake --install BUILD --prefix FOLDER`.
if(NOT WIN32)
  return()
endif()

# The modules are found by name beside the program (QLibrary adds ".dll", never a "lib" prefix).
set_target_properties(velmora_online_module velmora_audio PROPERTIES PREFIX "")
# On Windows a module resolves the program's symbols it calls through the program's import
# library, which ENABLE_EXPORTS makes (with MSVC every symbol is exported for it).
set_target_properties(velmora PROPERTIES WINDOWS_EXPORT_ALL_SYMBOLS ON)
target_link_libraries(velmora_online_module PRIVATE velmora)
# A window program: no console window opens beside the game.
set_target_properties(velmora PROPERTIES WIN32_EXECUTABLE ON)

install(TARGETS velmora velmora-engine RUNTIME DESTINATION .)
install(TARGETS velmora_online_module velmora_audio LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(FILES ${VELMORA_RUNTIME_DIR}/velmora-dense.rcc DESTINATION .)
install(DIRECTORY ${VELMORA_RUNTIME_DIR}/ DESTINATION .
  FILES_MATCHING PATTERN "*.wav" PATTERN "*.html" PATTERN "*.png")

# Qt's DLLs, plugins (platform, styles, images, TLS, multimedia back end), Portuguese texts and
# the compiler's runtime for the program and both modules, which use Qt Network and Qt Multimedia
# that the program itself does not link.
get_target_property(qmake_location Qt6::qmake IMPORTED_LOCATION)
get_filename_component(qt_bin_dir "${qmake_location}" DIRECTORY)
find_program(VELMORA_WINDEPLOYQT windeployqt HINTS "${qt_bin_dir}")
if(VELMORA_WINDEPLOYQT)
  install(CODE "
    execute_process(COMMAND \"${VELMORA_WINDEPLOYQT}\" --no-opengl-sw
        --dir \"\${CMAKE_INSTALL_PREFIX}\"
        \"\${CMAKE_INSTALL_PREFIX}/velmora.exe\"
        \"\${CMAKE_INSTALL_PREFIX}/velmora-online.dll\"
        \"\${CMAKE_INSTALL_PREFIX}/velmora-audio.dll\"
      COMMAND_ERROR_IS_FATAL ANY)
  ")
else()
  message(WARNING "windeployqt not found beside Qt's tools: the install step leaves Qt's DLLs out")
endif()
