# Lua bindings of the engine classes, generated from our package files at
# build time.
if(TOLUA_PROGRAM)
  set(_vm_lua_dir ${PROJECT_SOURCE_DIR}/${folder})
  set(_vm_lua_out ${PROJECT_BINARY_DIR}/generated/lua/engine_bindings.cpp)
  file(GLOB _vm_lua_pkgs CONFIGURE_DEPENDS ${_vm_lua_dir}/*.pkg)
  add_custom_command(
    OUTPUT ${_vm_lua_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/lua
    COMMAND ${CMAKE_COMMAND} -DTOLUA=${TOLUA_PROGRAM} -DPKG_DIR=${_vm_lua_dir} -DOUTPUT=${_vm_lua_out}
            -P ${_vm_lua_dir}/generate_bindings.cmake
    DEPENDS ${_vm_lua_pkgs} ${_vm_lua_dir}/bindings_types.lua ${_vm_lua_dir}/generate_bindings.cmake
    COMMENT "Generating the engine's Lua bindings"
    VERBATIM)
  target_sources(${target} PRIVATE ${_vm_lua_out})
  # Generated code: its unused parameters and casts are not ours to fix.
  set_source_files_properties(${_vm_lua_out} PROPERTIES COMPILE_OPTIONS "-w")
else()
  message(FATAL_ERROR "tolua++5.1 is needed to generate the engine's Lua bindings")
endif()
