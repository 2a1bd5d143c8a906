# Fails when a file of the program includes a folder that its folder may not use (arrows point
# down only), when a file for one system (NAME_unix.cpp, NAME_win.cpp) lies outside platform/, or
# when a header branches on the system: platform/ is the one home of what differs between them. Run as cmake -DSOURCE_DIR=<root> -P CheckLayers.cmake; every build runs it, and so
# does the test "layering". The table is docs/layout.md's, folder by folder: what a folder may
# include besides itself (and Qt, and the generated Identity.h).
cmake_minimum_required(VERSION 3.25)
set(uses_platform "")
set(uses_rows "")
set(uses_files platform)
set(uses_digest platform files)
set(uses_winapi platform files)
set(uses_grid rows platform files)
set(uses_settings winapi platform files)
set(uses_fingerprints digest grid rows platform)
set(uses_listfile rows grid platform files)
set(uses_check digest fingerprints listfile rows platform files)
set(uses_app digest winapi rows grid platform settings fingerprints listfile files)
set(folders platform rows files digest winapi grid settings fingerprints listfile check app)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCE_DIR=<the source root>")
endif()

set(faults "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${SOURCE_DIR}/${source}" includes
             REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" used "${line}")
            if(NOT used STREQUAL folder AND NOT used IN_LIST uses_${folder})
                list(APPEND faults "${source}: includes ${used}/, which ${folder}/ may not use")
            endif()
        endforeach()
    endforeach()
endforeach()

# The tests and the benchmarks keep to the same home of the systems' code.
set(checked_folders ${folders} tests bench)
foreach(folder IN LISTS checked_folders)
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    # tests/layering is the tree that this check must refuse.
    list(FILTER sources EXCLUDE REGEX "^tests/layering/")
    foreach(source IN LISTS sources)
        get_filename_component(name "${source}" NAME_WE)
        if(NOT folder STREQUAL "platform" AND name MATCHES "_(unix|win|qt)$")
            list(APPEND faults "${source}: a file for one system outside platform/")
        endif()
        if(source MATCHES "\\.h$")
            file(STRINGS "${SOURCE_DIR}/${source}" branches
                 REGEX "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)[ \t].*(Q_OS_|_WIN32)")
            if(branches)
                list(APPEND faults "${source}: a header that branches on the system")
            endif()
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Against the layer order:\n  ${text}")
endif()
