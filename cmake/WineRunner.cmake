# Runs the Windows test programs of a cross build under wine: every program the build makes is
# started through ${CMAKE_BINARY_DIR}/wine-run, which keeps a wine prefix of its own inside the
# build folder (made once, on first use) and silences wine's own diagnostics.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING) OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()
find_program(VELMORA_WINE NAMES wine64 wine)
find_program(VELMORA_WINEBOOT NAMES wineboot)
if(NOT VELMORA_WINE OR NOT VELMORA_WINEBOOT)
  message(STATUS "wine not found: the Windows programs are built, but their tests cannot run here")
  return()
endif()
set(VELMORA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
