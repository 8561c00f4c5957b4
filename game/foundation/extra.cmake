# The application version the gateway envelope names ("ver", "subver").
target_compile_definitions(${target} PRIVATE VM_APP_VERSION="${PROJECT_VERSION}")
