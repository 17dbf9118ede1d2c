# Installs pintamo as a desktop program: the executable, its desktop entry,
# its AppStream metainfo and its icon in the hicolor theme. Included from the
# top-level CMakeLists.txt after the `pintamo` target exists.

include(GNUInstallDirs)

set(PINTAMO_APP_ID io.github.pintamo.Pintamo)
set(PINTAMO_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/desktop)

install(TARGETS pintamo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry lists the image MIME types Qt can read here, so it is
# written at build time by a program that asks Qt's image readers.
add_executable(pintamo_desktopentry ${PINTAMO_DESKTOP_DIR}/desktopentry.cpp)
target_link_libraries(pintamo_desktopentry PRIVATE Qt6::Gui)
target_compile_options(pintamo_desktopentry PRIVATE -Wall -Wextra -Wpedantic)
set_target_properties(pintamo_desktopentry PROPERTIES AUTOMOC OFF)

set(PINTAMO_DESKTOP_ENTRY ${CMAKE_CURRENT_BINARY_DIR}/desktop/${PINTAMO_APP_ID}.desktop)
add_custom_command(
    OUTPUT ${PINTAMO_DESKTOP_ENTRY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/desktop
    COMMAND pintamo_desktopentry ${PINTAMO_DESKTOP_DIR}/${PINTAMO_APP_ID}.desktop.in ${PINTAMO_DESKTOP_ENTRY}
    DEPENDS pintamo_desktopentry ${PINTAMO_DESKTOP_DIR}/${PINTAMO_APP_ID}.desktop.in
    COMMENT "Writing the desktop entry ${PINTAMO_APP_ID}.desktop"
    VERBATIM)
add_custom_target(pintamo_desktop_entry ALL DEPENDS ${PINTAMO_DESKTOP_ENTRY})
# A build of the program alone (`--target pintamo`) can be installed too.
add_dependencies(pintamo pintamo_desktop_entry)

install(FILES ${PINTAMO_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PINTAMO_DESKTOP_DIR}/${PINTAMO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# desktop/icons/icon_<size>.png are drawn by `pintamo_makedata --icons`.
file(GLOB PINTAMO_THEME_ICONS CONFIGURE_DEPENDS ${PINTAMO_DESKTOP_DIR}/icons/icon_*.png)
foreach(icon ${PINTAMO_THEME_ICONS})
    string(REGEX REPLACE ".*/icon_([0-9]+)\\.png$" "\\1" size ${icon})
    install(FILES ${icon}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${PINTAMO_APP_ID}.png)
endforeach()

install(FILES ${PINTAMO_DESKTOP_DIR}/icons/icon_scalable.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PINTAMO_APP_ID}.svg)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Installs the build into a temporary prefix and checks the installed tree
# and its desktop entry and metainfo with their validators.
if(PINTAMO_BUILD_TESTS)
    enable_testing()
    add_test(NAME install_check
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install_check.sh ${CMAKE_BINARY_DIR} ${PINTAMO_APP_ID})
    # The same after building the program alone, as scripts/run.sh does. It
    # rebuilds in this tree, so it never runs beside the check above.
    add_test(NAME install_check_program_only
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install_check.sh --program-only
                     ${CMAKE_BINARY_DIR} ${PINTAMO_APP_ID})
    set_tests_properties(install_check install_check_program_only PROPERTIES
        ENVIRONMENT "CMAKE=${CMAKE_COMMAND}" TIMEOUT 120 RESOURCE_LOCK pintamo_install_tree)
endif()
