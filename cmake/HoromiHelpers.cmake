# The warnings every target of ours is built with, set per target so that
# third-party code pulled in later is not held to them. They are errors only
# with HOROMI_WERROR (the development presets and the test command turn it
# on): a packager's compiler may warn where ours does not.
function(horomi_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor
            -Woverloaded-virtual -Wshadow -Wconversion -Wsign-conversion)
    endif()
    if(HOROMI_WERROR)
        set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
    endif()
endfunction()

# horomi_add_test(NAME SOURCES src... LIBS lib... [ENVIRONMENT VAR=value...] [FIXTURES fixture...] [LABELS label...] [NO_MAIN])
# One GoogleTest executable, registered with CTest as a single test.
# NO_MAIN: the sources bring their own main(), e.g. to create a QGuiApplication.
function(horomi_add_test name)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LIBS;ENVIRONMENT;FIXTURES;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
    if(NOT T_NO_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    horomi_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENVIRONMENT}"
        TIMEOUT 600)
    if(T_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
