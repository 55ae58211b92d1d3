# The facts about the product that more than one file states, each set once:
# its names, its versions and its name on the desktop. The build writes them
# into productfacts.h (for the code and for the version record's .rc file), the
# desktop entry, the AppStream metadata, the manual pages, the package, and
# productfacts.env in the build folder, which the scripts read.

include_guard(GLOBAL)

set(QUILLMERE_PRODUCT_NAME ${PROJECT_NAME})
set(QUILLMERE_MAKER "Quillmere Software")
set(QUILLMERE_MAKER_SITE quillmere.example)
set(QUILLMERE_COPYRIGHT "Copyright (C) 2026 ${QUILLMERE_MAKER}")
# The name of the desktop entry, the icon and the metadata.
set(QUILLMERE_APP_ID example.quillmere.Quillmere)
# The second window program, which makes a video fit a size: its name, and
# the name of its own desktop entry, icon and metadata.
set(QUILLMERE_FIT_NAME "${QUILLMERE_PRODUCT_NAME} Fit")
set(QUILLMERE_FIT_APP_ID example.quillmere.QuillmereFit)

# The version record: its fixed version, for the file and the product alike,
# and its FileVersion text; the ProductVersion text is a fact of its own.
set(QUILLMERE_FILE_VERSION 0.9.7.24)
set(QUILLMERE_PRODUCT_VERSION_TEXT 1.0.0.0)
string(REPLACE "." "," QUILLMERE_FILE_VERSION_NUMBERS ${QUILLMERE_FILE_VERSION})

# The window's caption names a version of its own, then credits the maker.
set(QUILLMERE_CAPTION_VERSION v1.0)
set(QUILLMERE_CAPTION "${QUILLMERE_PRODUCT_NAME} ${QUILLMERE_CAPTION_VERSION} - by ${QUILLMERE_MAKER}")
# The text of the task-bar button: the maker's site and a short name.
set(QUILLMERE_APPLICATION_TITLE "${QUILLMERE_MAKER_SITE} - ${QUILLMERE_PRODUCT_NAME}")

# The package's version and release date are those of the newest entry of the
# Debian changelog, the way Debian's own tools read them.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(READ ${changelog} changelog_text)
if(NOT changelog_text MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
  message(FATAL_ERROR "${changelog}: the first line names no version")
endif()
set(QUILLMERE_PACKAGE_VERSION ${CMAKE_MATCH_1})
if(NOT changelog_text MATCHES "\n -- [^\n]*>  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "${changelog}: the first entry has no trailer line with a date")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
set(day ${CMAKE_MATCH_1})
foreach(part month day)
  string(LENGTH "${${part}}" length)
  if(length EQUAL 1)
    set(${part} 0${${part}})
  endif()
endforeach()
set(QUILLMERE_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
unset(changelog_text)

set(QUILLMERE_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(QUILLMERE_PRODUCT_FACTS_HEADER ${QUILLMERE_GENERATED_DIR}/productfacts.h)
configure_file(${PROJECT_SOURCE_DIR}/resources/productfacts.h.in ${QUILLMERE_PRODUCT_FACTS_HEADER} @ONLY)
add_library(quillmere_productfacts INTERFACE)
target_include_directories(quillmere_productfacts INTERFACE ${QUILLMERE_GENERATED_DIR})
# The .rc files may include it too (see WinVer.cmake).
set(QUILLMERE_RC_HEADERS ${QUILLMERE_PRODUCT_FACTS_HEADER})

file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/productfacts.env @ONLY CONTENT
"QUILLMERE_APP_ID=@QUILLMERE_APP_ID@
QUILLMERE_FIT_APP_ID=@QUILLMERE_FIT_APP_ID@
QUILLMERE_PACKAGE_VERSION=@QUILLMERE_PACKAGE_VERSION@
")
