# Every outside library the project uses, gathered in one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(VMDEP REQUIRED IMPORTED_TARGET
  egl glesv2 libpng lua5.1 uuid)
# SDL, FreeType, fontconfig and libjpeg are opened at their first call, each
# in a scope of its own (engine/base/CCForwardedLibrary.h; SDLLibrary.cpp,
# FontLibraries.cpp and JpegLibrary.cpp in engine/platform/desktop): only
# their headers are used at build time. The tools that draw pictures and
# text themselves link PkgConfig::VMPICTURES.
pkg_check_modules(VMSDL REQUIRED sdl2)
pkg_check_modules(VMPICTURES REQUIRED IMPORTED_TARGET freetype2 fontconfig libjpeg)

# The mixer, libcurl, libxml2, libtiff and libcrypto are opened when the
# first sound plays, request is made, XML is read, TIFF decoded or request
# encoded (SoundEngine.cpp, CCHttpClient.cpp, CCXmlLibrary.cpp,
# CCTiffLibrary.cpp, CryptoLibrary.cpp): only their headers are used at build
# time. Tools and tests that call one of them themselves link its target:
# CURL::libcurl, PkgConfig::VMXML, PkgConfig::VMTIFF, OpenSSL::Crypto.
pkg_check_modules(VMMIXER REQUIRED SDL2_mixer)
pkg_check_modules(VMXML REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(VMTIFF REQUIRED IMPORTED_TARGET libtiff-4)
# The content tool draws its pictures from SVG templates.
pkg_check_modules(VMRSVG REQUIRED IMPORTED_TARGET librsvg-2.0 cairo)

find_path(TOLUA_INCLUDE_DIR tolua++.h PATH_SUFFIXES lua5.1)
find_library(TOLUA_LIBRARY NAMES tolua++5.1 tolua++)
find_path(UTHASH_INCLUDE_DIR uthash.h)
find_path(RAPIDXML_INCLUDE_DIR rapidxml.hpp PATH_SUFFIXES rapidxml)
find_program(TOLUA_PROGRAM NAMES tolua++5.1 tolua++)

add_library(vm_deps INTERFACE)
target_link_libraries(vm_deps INTERFACE PkgConfig::VMDEP ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
if(TOLUA_LIBRARY)
  target_link_libraries(vm_deps INTERFACE ${TOLUA_LIBRARY})
endif()
foreach(dir IN ITEMS ${VMSDL_INCLUDE_DIRS} ${VMPICTURES_INCLUDE_DIRS} ${VMMIXER_INCLUDE_DIRS} ${CURL_INCLUDE_DIRS} ${VMXML_INCLUDE_DIRS} ${VMTIFF_INCLUDE_DIRS}
                    ${OPENSSL_INCLUDE_DIR} ${TOLUA_INCLUDE_DIR} ${UTHASH_INCLUDE_DIR} ${RAPIDXML_INCLUDE_DIR})
  if(dir)
    target_include_directories(vm_deps SYSTEM INTERFACE ${dir})
  endif()
endforeach()

# The many test executables, sanitized and with debug information, link
# several times faster with lld than with the system's default linker.
find_program(VM_LLD NAMES ld.lld)
if(VM_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(VM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VM_FUZZ)
  # Undefined behaviour stops the run like a crash, so the fuzzer keeps the
  # input that caused it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  # The engine's log goes to its observer only: a run of millions of damaged
  # inputs would otherwise write gigabytes.
  add_compile_definitions(VM_QUIET_LOG)
  add_link_options(-fsanitize=address,undefined)
endif()
