# The road benchmark runs the game and the development server as ./run.sh
# does; its floor fetches the same files with libcurl and parses them with
# RapidJSON.
add_dependencies(bench_road vastmerel devserver)
target_link_libraries(bench_road PRIVATE CURL::libcurl)
target_compile_definitions(bench_road PRIVATE
  VM_GAME_PATH="$<TARGET_FILE:vastmerel>" VM_DEVSERVER_PATH="$<TARGET_FILE:devserver>")
# The floor's gateway request names the version the game sends.
target_compile_definitions(bench_road PRIVATE VM_APP_VERSION="${PROJECT_VERSION}")
target_include_directories(bench_road PRIVATE ${PROJECT_SOURCE_DIR}/tests)
