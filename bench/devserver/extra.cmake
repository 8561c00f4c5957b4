# The load benchmark runs the development server in-process.
target_link_libraries(bench_devserver PRIVATE vm_devserver_lib)
