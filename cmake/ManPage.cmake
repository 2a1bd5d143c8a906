# Manual pages are installed compressed, as Debian's policy wants them: gzip -9n, which leaves
# the name and time out of the header, so a page always gives the same bytes.
include(GNUInstallDirs)
if(NOT WIN32)
    find_program(QUORVID_GZIP gzip REQUIRED)
endif()

# Installs the manual page PAGE (a file named NAME.SECTION beside the calling CMakeLists.txt)
# compressed into the manual's section folder; ALSO names more pages of the same section that are
# links to it, for a command with a second name.
function(quorvid_install_manpage page)
    if(WIN32)
        return()
    endif()
    cmake_parse_arguments(PAGE "" "" "ALSO" ${ARGN})
    get_filename_component(name ${page} NAME)
    string(REGEX MATCH "[0-9]+$" section ${name})
    set(copy ${PROJECT_BINARY_DIR}/man/${name})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${copy}
        COMMAND ${QUORVID_GZIP} -9n -f ${copy}
        DEPENDS ${page}
        COMMENT "Compressing the manual page ${name}"
        VERBATIM)
    add_custom_target(manpage-${name} ALL DEPENDS ${copy}.gz)
    install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    foreach(other IN LISTS PAGE_ALSO)
        install(CODE "
            file(CREATE_LINK \"${name}.gz\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man${section}/${other}.gz\" SYMBOLIC)
        ")
    endforeach()
endfunction()
