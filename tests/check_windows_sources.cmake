# The sources that only a Windows build compiles, checked here by the MinGW cross compiler
# against the same Qt headers, so that they cannot break unseen on this host.
# -DCOMPILER= -DQT_INCLUDES=<list> -DPROJECT_INCLUDE= -DSOURCES=<list>
cmake_policy(VERSION 3.19)

if(NOT EXISTS "${COMPILER}")
    # Installed after the configure, perhaps.
    find_program(found i686-w64-mingw32-g++)
    set(COMPILER ${found})
endif()
if(NOT COMPILER)
    set(missing "i686-w64-mingw32-g++ is not installed (Debian package g++-mingw-w64-i686): the Windows sources are not checked")
    if("$ENV{CI}" STREQUAL "true")
        message(FATAL_ERROR "${missing}")
    endif()
    message("SKIPPED: ${missing}")
    return()
endif()

# The headers select Windows from the compiler's own macros. The Linux qmake spec beside them
# only holds qplatformdefs.h, which a Windows source must not find.
list(FILTER QT_INCLUDES EXCLUDE REGEX "/mkspecs/")
set(flags -fsyntax-only -std=c++17 -Wall -Wextra -Wmissing-declarations -Werror -I${PROJECT_INCLUDE})
foreach(dir IN LISTS QT_INCLUDES)
    # Qt's own warnings are not ours to mend.
    list(APPEND flags -isystem ${dir})
endforeach()

set(failed)
foreach(source IN LISTS SOURCES)
    execute_process(COMMAND ${COMPILER} ${flags} ${source} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(APPEND failed ${source})
    endif()
endforeach()
if(failed)
    list(JOIN failed "\n  " failed)
    message(FATAL_ERROR "Not accepted by ${COMPILER}:\n  ${failed}")
endif()
