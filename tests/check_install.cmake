# Installs the build into a temporary prefix and checks what a Linux desktop needs.
cmake_policy(VERSION 3.19)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/PlateImporter share/applications/com.tessmarin.PlateImporter.desktop
        share/icons/hicolor/16x16/apps/PlateImporter.png share/icons/hicolor/32x32/apps/PlateImporter.png
        share/icons/hicolor/48x48/apps/PlateImporter.png)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/com.tessmarin.PlateImporter.desktop entry)
if(NOT "Exec=PlateImporter" IN_LIST entry OR NOT "Icon=PlateImporter" IN_LIST entry)
    message(FATAL_ERROR "desktop entry does not start the program with its icon")
endif()
file(REMOVE_RECURSE ${PREFIX})
