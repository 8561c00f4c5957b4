# The login flood runs the development server in-process.
target_link_libraries(bench_login_flood PRIVATE vm_devserver_lib)
