# The application version the gateway envelope names ("ver", "subver").
target_compile_definitions(${target} PRIVATE VM_APP_VERSION="${PROJECT_VERSION}")
# The JSON kit's sources are compiled one to a unit even when the rest of the
# library is batched: in a batch the compiler shares its inlining budget for
# the unit with the other files, and parsing ran a sixth slower.
file(GLOB json_kit_srcs ${PROJECT_SOURCE_DIR}/${folder}/json/*.cpp)
set_source_files_properties(${json_kit_srcs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
