# The engine: board and move generation, evaluation, search (velmora_search).
add_library(velmora_search STATIC
  ChessEngine.h ChessEngineTables.h
  ChessEngineTables.cpp ChessEngineBoard.cpp ChessEngineEval.cpp ChessEngineSearch.cpp ChessEngineFen.cpp ChessEngineBench.cpp)
target_include_directories(velmora_search PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velmora_search PUBLIC velmora_rules)
set_target_properties(velmora_search PROPERTIES AUTOMOC OFF)
# The search is always optimised, also in debug and sanitizer builds, so that engine tests stay quick.
target_compile_options(velmora_search PRIVATE $<$<AND:$<CONFIG:Debug>,$<NOT:$<CXX_COMPILER_ID:MSVC>>>:-O2>)
target_link_libraries(velmora_engine INTERFACE velmora_search)
