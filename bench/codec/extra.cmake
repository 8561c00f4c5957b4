# The reference codec calls libcrypto itself; the game opens it on first use.
target_link_libraries(bench_codec PRIVATE OpenSSL::Crypto)
