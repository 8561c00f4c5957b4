# The start-up benchmark runs the game and a floor program of its own; the
# floor links SDL2 and GLESv2 only.
pkg_check_modules(VM_STARTUP_FLOOR REQUIRED IMPORTED_TARGET sdl2 glesv2)
add_executable(bench_startup_floor ${CMAKE_CURRENT_SOURCE_DIR}/startup/startup_floor.c)
target_link_libraries(bench_startup_floor PRIVATE PkgConfig::VM_STARTUP_FLOOR)
add_dependencies(bench_startup bench_startup_floor vastmerel)
target_compile_definitions(bench_startup PRIVATE
  VM_GAME_PATH="$<TARGET_FILE:vastmerel>" VM_FLOOR_PATH="$<TARGET_FILE:bench_startup_floor>")
