# Helpers that keep the per-folder libraries uniform.

# Warnings for our own code.
add_library(vm_warnings INTERFACE)
target_compile_options(vm_warnings INTERFACE -Wall -Wextra)

# vm_module(<target> <folder> [DEPENDS <targets...>]): a static library of
# every .cpp/.c below <folder> (its desktop/ subfolder included), linking the
# modules it DEPENDS on. The DEPENDS lists are the layering of the project:
# scripts/check-layering.py reads them from the CMakeLists.txt that calls this
# and refuses any include that points to a module not below the includer.
# No library is made while the folder holds no sources yet; a module that
# depends on such a one links what that one would have linked.
function(vm_module target folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set_property(GLOBAL PROPERTY VM_DEPENDS_${target} "${ARG_DEPENDS}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC vm_deps PRIVATE vm_warnings)
  vm_existing_dependencies(links ${ARG_DEPENDS})
  target_link_libraries(${target} PUBLIC ${links})
  # Optional per-folder additions (generated sources, extra libraries).
  if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/extra.cmake)
    include(${PROJECT_SOURCE_DIR}/${folder}/extra.cmake)
  endif()
endfunction()

# vm_existing_dependencies(<out> <targets...>): the targets that exist, each
# missing one replaced by its own declared dependencies.
function(vm_existing_dependencies out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      list(APPEND result ${dep})
    else()
      get_property(declared GLOBAL PROPERTY VM_DEPENDS_${dep})
      if(declared)
        vm_existing_dependencies(sub ${declared})
        list(APPEND result ${sub})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vm_umbrella(<interface> <targets...>): one interface target linking every
# library of a layer that exists.
function(vm_umbrella iface)
  add_library(${iface} INTERFACE)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      target_link_libraries(${iface} INTERFACE ${lib})
    endif()
  endforeach()
  target_include_directories(${iface} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${iface} INTERFACE vm_deps)
endfunction()

# vm_topics(<module> <folders...>): the order of a module's topic folders,
# lowest first. It builds nothing (the module's library takes every folder);
# scripts/check-layering.py reads it and holds each topic to the ones before it.
function(vm_topics module)
endfunction()
