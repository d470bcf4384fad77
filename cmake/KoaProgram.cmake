# How every program of the project is built: koa_add_program().
#
#   koa_add_program(<name> CORE <core library> [LINK <library>...])
#
# The folder's sources other than main.cpp make the static library <core>
# (the tests and the fuzzers link it; it links the LINK libraries publicly);
# main.cpp alone makes the program <name>, which lands in build/bin. Every
# program is built alike: the C++ runtime linked in when KOA_STATIC_RUNTIME
# is on, and the project's version and layout in the generated header
# koa_build_info.h.

# A run of a small program is little more than the start of a process: with
# the C++ runtime linked in, the loader has only the C library to map, which
# makes the start markedly faster. Off by default in the sanitizer and fuzz
# builds, whose runtimes want the shared C++ library.
if(KOA_SANITIZE OR KOA_FUZZ)
  set(koa_static_runtime_default OFF)
else()
  set(koa_static_runtime_default ON)
endif()
option(KOA_STATIC_RUNTIME "Link the C++ runtime statically into every program"
       ${koa_static_runtime_default})

# The facts a program tells about itself (--version, where its documents are
# installed), from the project and GNUInstallDirs: one home, koa_build_info.h.
file(RELATIVE_PATH KOA_DOCDIR_FROM_BINDIR
     ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
if(WIN32)
  set(KOA_MAN_PAGES false)
else()
  set(KOA_MAN_PAGES true)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/koa_build_info.h.in
               ${CMAKE_BINARY_DIR}/generated/koa_build_info.h @ONLY)
if(NOT TARGET koa_build_info)
  add_library(koa_build_info INTERFACE)
  target_include_directories(koa_build_info INTERFACE ${CMAKE_BINARY_DIR}/generated)
  # Its answers are written through platform's whole writes.
  target_link_libraries(koa_build_info INTERFACE platform)
endif()

function(koa_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CORE" "LINK")
  if(NOT arg_CORE)
    message(FATAL_ERROR "koa_add_program(${name}): CORE <library> is required")
  endif()

  file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER core_sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT core_sources)
    # Nothing but main.cpp: an empty library keeps the targets uniform.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp "")
    set(core_sources ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
  endif()
  add_library(${arg_CORE} STATIC ${core_sources})
  target_link_libraries(${arg_CORE} PUBLIC ${arg_LINK})

  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${arg_CORE} koa_build_info)
  if(KOA_STATIC_RUNTIME AND NOT WIN32)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_property(GLOBAL APPEND PROPERTY KOA_PROGRAMS ${name})
endfunction()
