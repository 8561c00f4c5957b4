# The store benchmark runs the development server in-process and fills its
# store through the store's own interface.
target_link_libraries(bench_store_scale PRIVATE vm_devserver_lib)
