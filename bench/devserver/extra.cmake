# The load benchmark runs the development server in-process.
target_link_libraries(bench_devserver PRIVATE vm_devserver_lib)
# The gateway's envelope is built by the tests' helper (it needs no test
# framework).
target_include_directories(bench_devserver PRIVATE ${PROJECT_SOURCE_DIR}/tests)
