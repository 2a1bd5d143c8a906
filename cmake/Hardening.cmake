# The program is built hardened as Debian builds its packages (dpkg-buildflags with
# hardening=+all): a stack protector and stack-clash checks, fortified C library calls, control-
# flow protection, a position-independent executable, and relocations made read-only and bound at
# start (relro, bindnow).
# QUORVID_HARDEN=OFF leaves them out, for a distribution that passes its own flags or to time the
# difference.
option(QUORVID_HARDEN "Build with the hardening flags of Debian's packages" ON)
if(QUORVID_HARDEN AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-fstack-protector-strong -fstack-clash-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i[3-6]86")
        add_compile_options(-fcf-protection)
    endif()
    # Fortified calls need the optimiser: a debug build (-O0) would only be warned.
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                        $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
