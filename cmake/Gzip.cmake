# quarrymark_install_gzipped(SOURCE DESTINATION): installs SOURCE compressed as <name>.gz into DESTINATION, as
# Debian policy asks of manual pages and changelogs. gzip -9n leaves out the name and time stamp, so the bytes
# depend on the file alone.
find_program(QUARRYMARK_GZIP gzip REQUIRED)

function(quarrymark_install_gzipped source destination)
    get_filename_component(name ${source} NAME)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/gzipped)
    set(output ${folder}/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name}
        COMMAND ${QUARRYMARK_GZIP} -9nf ${folder}/${name}
        DEPENDS ${source}
        VERBATIM)
    string(MAKE_C_IDENTIFIER ${name} id)
    add_custom_target(quarrymark_gzipped_${id} ALL DEPENDS ${output})
    # One target makes them all (scripts/package builds it).
    if(NOT TARGET quarrymark_gzipped)
        add_custom_target(quarrymark_gzipped ALL)
    endif()
    add_dependencies(quarrymark_gzipped quarrymark_gzipped_${id})
    install(FILES ${output} DESTINATION ${destination})
endfunction()
