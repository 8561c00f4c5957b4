# Helpers that keep the per-folder libraries uniform.

# Warnings for our own code.
add_library(vm_warnings INTERFACE)
target_compile_options(vm_warnings INTERFACE -Wall -Wextra)

# vm_subsystem_library(<target> <folder>): a static library of every .cpp/.c
# below <folder> (its desktop/ subfolder included). No library is made while
# the folder holds no sources yet.
function(vm_subsystem_library target folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC vm_deps PRIVATE vm_warnings)
  # Optional per-folder additions (generated sources, extra libraries).
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/extra.cmake)
    include(${CMAKE_SOURCE_DIR}/${folder}/extra.cmake)
  endif()
endfunction()

# vm_link_cycle(<interface> <libs...>): the libraries of one layer may call
# each other; CMake repeats static libraries that depend on each other on the
# link line. <interface> links them all.
function(vm_link_cycle iface)
  add_library(${iface} INTERFACE)
  set(present)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      list(APPEND present ${lib})
    endif()
  endforeach()
  foreach(lib IN LISTS present)
    foreach(other IN LISTS present)
      if(NOT lib STREQUAL other)
        target_link_libraries(${lib} PUBLIC ${other})
      endif()
    endforeach()
  endforeach()
  if(present)
    target_link_libraries(${iface} INTERFACE ${present})
  endif()
  target_include_directories(${iface} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${iface} INTERFACE vm_deps)
endfunction()
