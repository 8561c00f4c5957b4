# The battle is replayed by the tests' replay helper and the node search it
# reads the scene with (neither needs a test framework) in the game's
# generated content.
target_sources(bench_battle PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/battle_replay.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/node_search.cpp)
target_include_directories(bench_battle PRIVATE ${PROJECT_SOURCE_DIR}/tests)
if(TARGET vm_game_content)
  add_dependencies(bench_battle vm_game_content)
  target_compile_definitions(bench_battle PRIVATE VM_GAME_CONTENT_DIR="${VM_GAME_CONTENT_DIR}")
endif()
# The battle reads the downloaded tables the hot update serves (written with the game content).
target_compile_definitions(bench_battle PRIVATE VM_DEVSERVER_HOT_DIR="${VM_DEVSERVER_HOT_DIR}")
