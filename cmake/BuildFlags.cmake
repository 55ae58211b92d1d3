# How this project's own targets are compiled.
#
#   quillmere_build_flags
#     An INTERFACE target with the language level and the warnings. Every
#     target of ours links it PRIVATE; code from elsewhere (GoogleTest's
#     sources in the MinGW build) does not.
#
#   quillmere_qt_target(<target>...)
#     Turns on moc, uic and rcc for targets built on Qt.
#
#   quillmere_add_fuzzing_objects(<name> <sources>...)
#     An OBJECT library of <sources> instrumented for libFuzzer's coverage
#     (-fsanitize=fuzzer-no-link), for the fuzz targets to link.

include_guard(GLOBAL)

add_library(quillmere_build_flags INTERFACE)
target_compile_features(quillmere_build_flags INTERFACE cxx_std_20)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(quillmere_build_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wshadow $<$<BOOL:${QUILLMERE_WERROR}>:-Werror>)
elseif(MSVC)
  target_compile_options(quillmere_build_flags INTERFACE /W4 $<$<BOOL:${QUILLMERE_WERROR}>:/WX>)
endif()

function(quillmere_qt_target)
  set_target_properties(${ARGN} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
endfunction()

function(quillmere_add_fuzzing_objects name)
  add_library(${name} OBJECT ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_libraries(${name} PRIVATE quillmere_build_flags)
endfunction()
