# The engine's worker thread (EngineWorker) and its gate to the UI thread; no Qt.
add_library(velmora_worker STATIC ${CMAKE_CURRENT_LIST_DIR}/EngineWorker.cpp ${CMAKE_CURRENT_LIST_DIR}/EngineWorker.h)
target_include_directories(velmora_worker PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmora_worker PUBLIC velmora_rules Threads::Threads PRIVATE velmora_platform)
if(TARGET velmora_search)
  target_link_libraries(velmora_worker PUBLIC velmora_search)
endif()
target_link_libraries(velmora_engine INTERFACE velmora_worker)
