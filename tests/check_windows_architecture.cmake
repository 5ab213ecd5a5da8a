# The guard that keeps a Windows build to the 32-bit x86 image its manifest declares, run against
# the toolchains it may meet, faked.
cmake_policy(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/architecture.cmake)

# verdict|MSVC|CMAKE_CXX_COMPILER_ARCHITECTURE_ID|CMAKE_SYSTEM_PROCESSOR|CMAKE_SIZEOF_VOID_P
set(cases
    "accept|1|X86|AMD64|4"   # MSVC x86 on a 64-bit host: the host's name must not count
    "refuse|1|x64|AMD64|8"
    "refuse|1|ARM64|ARM64|8"
    "refuse|1|ARM|AMD64|4"   # 32-bit ARM has 4-byte pointers too
    "accept|0||i686|4"       # i686-w64-mingw32 cross toolchain
    "accept|0||x86|4"
    "accept|0||AMD64|4"      # native 32-bit MinGW on a 64-bit host
    "refuse|0||x86_64|8"
    "refuse|0||AMD64|8"
    "refuse|0||armv7|4"
    "refuse|0||aarch64|8")

set(wrong)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 verdict)
    list(GET fields 1 MSVC)
    list(GET fields 2 CMAKE_CXX_COMPILER_ARCHITECTURE_ID)
    list(GET fields 3 CMAKE_SYSTEM_PROCESSOR)
    list(GET fields 4 CMAKE_SIZEOF_VOID_P)
    plateimporter_windows_architecture_error(error)
    if(MSVC)
        set(named "\"${CMAKE_CXX_COMPILER_ARCHITECTURE_ID}\"")
    else()
        set(named "\"${CMAKE_SYSTEM_PROCESSOR}\"")
    endif()
    if(verdict STREQUAL "accept" AND error)
        list(APPEND wrong "${case}: refused (${error})")
    elseif(verdict STREQUAL "refuse" AND NOT error MATCHES "32-bit x86.*${named}")
        list(APPEND wrong "${case}: not refused with the architecture named (${error})")
    endif()
endforeach()
if(wrong)
    list(JOIN wrong "\n" wrong)
    message(FATAL_ERROR "${wrong}")
endif()
