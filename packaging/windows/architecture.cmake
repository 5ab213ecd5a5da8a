# PlateImporter.manifest declares a 32-bit x86 image (processorArchitecture="X86"), so a Windows
# build for any other architecture must not go ahead.
#
# Sets <out> to the reason the configured toolchain does not build that image, or to "" when it
# does. MSVC names its target architecture; other toolchains leave that to CMAKE_SYSTEM_PROCESSOR,
# which in a native build names the host, so there the 64-bit x86 names pass when pointers are
# 4 bytes wide.
function(plateimporter_windows_architecture_error out)
    if(MSVC)
        set(architecture "${CMAKE_CXX_COMPILER_ARCHITECTURE_ID}")
        set(x86 "^X86$")
    else()
        set(architecture "${CMAKE_SYSTEM_PROCESSOR}")
        set(x86 "^([xX]86|[iI][3-6]86|AMD64|[xX]86_64)$")
    endif()
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND architecture MATCHES "${x86}")
        set(${out} "" PARENT_SCOPE)
    else()
        string(CONCAT reason "PlateImporter.manifest declares a 32-bit x86 image, but this toolchain builds for "
            "\"${architecture}\" with ${CMAKE_SIZEOF_VOID_P}-byte pointers: configure with a 32-bit x86 toolchain, "
            "such as MSVC's x86 one (-A Win32) or i686-w64-mingw32.")
        set(${out} "${reason}" PARENT_SCOPE)
    endif()
endfunction()
