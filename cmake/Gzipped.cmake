# quillmere_install_gzipped(<target> <source> <destination> <installed-name>)
# Installs <source> compressed as <destination>/<installed-name> (manual pages
# and changelogs are kept compressed on Debian). gzip -n leaves out the name
# and time, so the same source always gives the same bytes.
function(quillmere_install_gzipped target source destination name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/gzipped
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${destination})
endfunction()
