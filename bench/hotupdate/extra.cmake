# The refusal's local list server.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(bench_hotupdate PRIVATE PkgConfig::CPPHTTPLIB)
