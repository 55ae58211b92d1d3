# quillmere_add_raw_pictures(<target> <resource name> <files>...)
#   Decodes each of <files> (PNG or BMP renders under resources/) at build
#   time into the program's raw picture form (controls/rawpicture.h) and adds
#   them to <target> as an uncompressed Qt resource, under the file's path in
#   resources/ with the extension .argb: resources/pictures/camera@2x.png
#   becomes ":/pictures/camera@2x.argb". At run time a picture is then only
#   copied out of the executable, with no image reader and no image plugin.

include_guard(GLOBAL)

function(quillmere_add_raw_pictures target name)
  set(raw_files)
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/resources ${source})
    string(REGEX REPLACE "\\.[^./]+$" ".argb" relative ${relative})
    set(raw ${CMAKE_CURRENT_BINARY_DIR}/rawpictures/${relative})
    get_filename_component(raw_dir ${raw} DIRECTORY)
    add_custom_command(OUTPUT ${raw}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${raw_dir}
      COMMAND quillmere_rawpicturepack ${source} ${raw}
      DEPENDS ${source} quillmere_rawpicturepack
      COMMENT "Decoding ${relative}"
      VERBATIM)
    list(APPEND raw_files ${raw})
  endforeach()
  # Uncompressed, so the loader reads the pixels where they lie.
  qt_add_resources(${target} ${name}
    PREFIX /
    BASE ${CMAKE_CURRENT_BINARY_DIR}/rawpictures
    FILES ${raw_files}
    OPTIONS -no-compress)
endfunction()

# quillmere_add_window_pictures(<target>)
#   The window's three pictures in every render, as its form names them
#   (":/pictures/camera" and so on): carried by the program's window and by
#   the Qt Designer plugin, which shows the form with them.
function(quillmere_add_window_pictures target)
  set(pictures ${PROJECT_SOURCE_DIR}/resources/pictures)
  quillmere_add_raw_pictures(${target} pictures
    ${pictures}/camera.bmp ${pictures}/camera@2x.png ${pictures}/camera@3x.png
    ${pictures}/disc.bmp ${pictures}/disc@2x.png ${pictures}/disc@3x.png
    ${pictures}/clapperboard.bmp ${pictures}/clapperboard@2x.png ${pictures}/clapperboard@3x.png)
endfunction()
