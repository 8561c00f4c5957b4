# Helpers that keep the per-folder libraries uniform.

# The project's libraries are static, but shared in the sanitized test build
# (VM_SHARED_LIBS, the dev preset): there sixty test executables each linked
# the whole game, instrumented and with its line tables (66 MB, 1.2 CPU
# seconds a link); against shared libraries a test links its own code only
# (7 MB, 0.5 s), and runs as fast.
if(VM_SHARED_LIBS)
  set(VM_LIBRARY_KIND SHARED)
else()
  set(VM_LIBRARY_KIND STATIC)
endif()

# Warnings for our own code.
add_library(vm_warnings INTERFACE)
target_compile_options(vm_warnings INTERFACE -Wall -Wextra)

# vm_module(<target> <folder> [DEPENDS <targets...>]): a static library of
# every .cpp/.c below <folder> (its desktop/ subfolder included), linking the
# modules it DEPENDS on. The DEPENDS lists are the layering of the project:
# scripts/check-layering.py reads them from the CMakeLists.txt that calls this
# and refuses any include that points to a module not below the includer.
# No library is made while the folder holds no sources yet; a module that
# depends on such a one links what that one would have linked. The library is
# compiled in batches (vm_unity_build below).
function(vm_module target folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set_property(GLOBAL PROPERTY VM_DEPENDS_${target} "${ARG_DEPENDS}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${target} ${VM_LIBRARY_KIND} ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC vm_deps PRIVATE vm_warnings)
  vm_existing_dependencies(links ${ARG_DEPENDS})
  target_link_libraries(${target} PUBLIC ${links})
  vm_unity_build(${target})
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

# Batches of sources: a target's .cpp files are compiled a few at a time, each
# batch as one unit, so that the headers they share (gtest's, the engine's,
# the game's) are read, and the inline functions and templates they use are
# compiled, once for the batch rather than once for each file; that was most
# of the compile time of the tests and of the libraries. Every library
# (vm_module, and the libraries of app/desktop and tools/) and every test
# executable is batched. CMake makes the batches from whatever files a target
# has, so a new file joins one without further ado, and which files share a
# unit shifts as files come and go. So no two files of one target may give
# the same name to different things at file scope (an anonymous namespace
# does not keep them apart: one unit has one): a helper two files need has one
# home in a header they both may include, and a file's own constants, records
# and helpers take names of their own (`kMarkListOverlayTag`, not
# `kOverlayTag`). A file-scope using-declaration or using-directive reaches
# the files after it in the unit too. To check a target whatever its batches,
# configure with -DVM_UNITY_BATCH=1000 (one unit per target) and build it.
# SKIP_UNITY_BUILD_INCLUSION sets a file apart, for a file that truly cannot
# share a unit. Turned off, each file is its own unit and nothing is
# precompiled (quicker when one file is edited again and again).
option(VM_UNITY_BUILD "Compile the libraries and the tests in batches, with common headers precompiled" ON)
# Thirty-two: a cold sanitized build on two cores took 932 CPU seconds at 8,
# 866 at 16 and, in a second pair of runs, 813 at 16 and 760 at 32
# (2026-12-15): a unit pays the headers and the templates it shares once.
set(VM_UNITY_BATCH 32 CACHE STRING "Sources per unit of a batched target")

# A target whose units take much longer than their files' share: cut into
# this many units at least (<target>=<units>). The development server's tests
# were one unit of 25 s that a cold build on two cores began last and waited
# for alone.
set(VM_UNITY_UNITS tools_devserver_tests=2)

# vm_unity_build(<targets...>): the targets that exist are compiled in batches,
# as many as VM_UNITY_BATCH calls for (or VM_UNITY_UNITS names), the files
# shared out evenly among them: 39 files made a unit of 32, which the rest of
# the build waited for, and one of 7.
function(vm_unity_build)
  if(NOT VM_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      get_target_property(sources ${target} SOURCES)
      list(LENGTH sources count)
      math(EXPR units "(${count} + ${VM_UNITY_BATCH} - 1) / ${VM_UNITY_BATCH}")
      foreach(entry IN LISTS VM_UNITY_UNITS)
        if(entry MATCHES "^${target}=([0-9]+)$" AND CMAKE_MATCH_1 GREATER units)
          set(units ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if(units LESS 1)
        set(units 1)
      endif()
      math(EXPR batch "(${count} + ${units} - 1) / ${units}")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                            UNITY_BUILD_BATCH_SIZE ${batch})
    endif()
  endforeach()
endfunction()

# vm_unoptimised_in_tests(<targets...>): the targets that exist are compiled
# without optimisation in the sanitized test build (its -O1 applies to the
# rest). For code whose run time in the tests is small beside its compile
# time: optimising and instrumenting at -O1 takes three times as long.
function(vm_unoptimised_in_tests)
  if(NOT VM_SANITIZE)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
    endif()
  endforeach()
endfunction()

# The engine's headers that most of the game's sources read, precompiled once
# (vm_engine_pch) and reused by every library of the game, whose flags are the
# same. Only engine headers: a game library may include any of them, so the
# layering is unchanged.
set(VM_ENGINE_PCH_HEADERS
  <string> <vector> <map> <functional> <algorithm> <memory>
  [["engine/base/CCArray.h"]] [["engine/base/CCString.h"]] [["engine/base/CCPointExtension.h"]]
  [["engine/scene/CCDirector.h"]] [["engine/sprites/CCSprite.h"]] [["engine/sprites/CCSpriteFrameCache.h"]]
  [["engine/text/CCLabelTTF.h"]] [["engine/menus/CCMenuItem.h"]] [["engine/actions/CCActionInterval.h"]]
  [["engine/actions/CCActionInstant.h"]] [["engine/layout/CCNodeLoaderLibrary.h"]])

# vm_shared_pch(<pch-target> <like> <headers...>): the headers precompiled once
# in <pch-target>, compiled as <like> is (a precompiled header serves only
# units built with the same flags), for vm_use_pch.
function(vm_shared_pch pch like)
  set(anchor ${PROJECT_BINARY_DIR}/pch/${pch}.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// The unit the shared precompiled header is built for.\n")
  endif()
  add_library(${pch} OBJECT ${anchor})
  target_link_libraries(${pch} PRIVATE ${like})
  target_precompile_headers(${pch} PRIVATE ${ARGN})
  # Without the headers' times in it, a header precompiled again from the
  # same sources is the same file, and ccache can keep what was built with it.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${pch} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  vm_ccache_with_pch(${pch})
endfunction()

# ccache keeps the result of a unit built with a precompiled header only when
# told that the header's macros and times need not be compared.
function(vm_ccache_with_pch target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# vm_use_pch(<pch-target> <targets...>): the targets that exist read the
# shared precompiled header before each unit.
function(vm_use_pch pch)
  if(NOT VM_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      # A shared library's units are position-independent, and so must be
      # the header they read.
      get_target_property(kind ${target} TYPE)
      if(kind STREQUAL "SHARED_LIBRARY")
        set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      endif()
      target_precompile_headers(${target} REUSE_FROM ${pch})
      vm_ccache_with_pch(${target})
    endif()
  endforeach()
endfunction()
