# The city is built from the game's generated content; the buildings' level
# tables come from the development server's hot-update files.
if(TARGET vm_game_content)
  add_dependencies(bench_city vm_game_content)
  target_compile_definitions(bench_city PRIVATE VM_GAME_CONTENT_DIR="${VM_GAME_CONTENT_DIR}")
endif()
target_compile_definitions(bench_city PRIVATE VM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
