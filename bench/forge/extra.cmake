# The forge benchmark stands on the panel tests' kit (the game's layouts and
# tables, the development server in-process), so it is built with the tests.
if(TARGET vm_test_support)
  target_link_libraries(bench_forge PRIVATE vm_test_support)
  target_include_directories(bench_forge PRIVATE ${PROJECT_SOURCE_DIR}/tests)
else()
  set_target_properties(bench_forge PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
