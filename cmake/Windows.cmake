# The Windows program: its version record and icon, a window program (no console) for Quorvid, a
# console program for quorvid-check, and the C++ run time of mingw linked in.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUORVID_ICON ${PROJECT_BINARY_DIR}/generated/Quorvid.ico)
add_custom_command(OUTPUT ${QUORVID_ICON}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/make-ico.py ${QUORVID_ICON}
            ${PROJECT_SOURCE_DIR}/app/pictures/icon32.png ${PROJECT_SOURCE_DIR}/app/pictures/icon16.png
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make-ico.py
            ${PROJECT_SOURCE_DIR}/app/pictures/icon32.png ${PROJECT_SOURCE_DIR}/app/pictures/icon16.png
    COMMENT "Packing the program icon")
configure_file(${PROJECT_SOURCE_DIR}/app/windows/Quorvid.rc.in
               ${PROJECT_BINARY_DIR}/generated/Quorvid.rc @ONLY)
add_custom_target(quorvid_icon DEPENDS ${QUORVID_ICON})
add_dependencies(Quorvid quorvid_icon)
set_target_properties(Quorvid PROPERTIES WIN32_EXECUTABLE ON)
target_sources(Quorvid PRIVATE ${PROJECT_BINARY_DIR}/generated/Quorvid.rc)
foreach(target Quorvid quorvid-check)
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++)
endforeach()

# Each program carries its application manifest (resource 1 of the kind RT_MANIFEST, 24).
foreach(target Quorvid quorvid-check)
    set(QUORVID_MANIFEST_PROGRAM ${target})
    set(manifest ${PROJECT_BINARY_DIR}/generated/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/app/windows/program.manifest.in ${manifest} @ONLY)
    file(WRITE ${PROJECT_BINARY_DIR}/generated/${target}-manifest.rc "1 24 \"${manifest}\"\n")
    set_property(SOURCE ${PROJECT_BINARY_DIR}/generated/${target}-manifest.rc
                 PROPERTY OBJECT_DEPENDS ${manifest})
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated/${target}-manifest.rc)
endforeach()
