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
    # Clang also checks the thread rules: a member marked GUARDED_BY is
    # touched only with its mutex held (the sanitizer build compiles with
    # Clang).
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE -Wthread-safety -Wthread-safety-beta)
    endif()
    if(HOROMI_WERROR)
        set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
    endif()
endfunction()

# horomi_test_code(TARGET): a test program or a helper of the tests. In an
# optimised build (a packager's, the Release build) test code is compiled for
# a quick build: -Og, which keeps _FORTIFY_SOURCE's checks, and no debug
# information. The code under test keeps the build's own flags. A debug build
# keeps its own for the tests too, to step through them.
function(horomi_test_code target)
    if(NOT MSVC)
        target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og -g0>)
    endif()
endfunction()

include(GoogleTest)

# Read by ctest before it lists the cases of the test programs: the programs
# that open a Qt application list them on the offscreen platform, as they run
# them, so that ctest needs no display.
set(HOROMI_TEST_DISCOVERY_ENVIRONMENT ${PROJECT_BINARY_DIR}/horomi_test_discovery.cmake)
file(WRITE ${HOROMI_TEST_DISCOVERY_ENVIRONMENT} "set(ENV{QT_QPA_PLATFORM} offscreen)\n")

# horomi_add_test(NAME SOURCES src... LIBS lib... [ENVIRONMENT VAR=value...] [FIXTURES fixture...]
#                 [LABELS label...] [RESOURCE_LOCK resource...] [NO_MAIN])
# One GoogleTest executable whose cases CTest lists and runs one by one, in
# parallel unless a property keeps them apart (ctest -N, ctest -R Suite.Case).
# ctest finds the cases when it starts, by running the program with
# --gtest_list_tests, so that building never runs a test program.
# RESOURCE_LOCK: no two cases holding one of these resources run at once.
# NO_MAIN: the sources bring their own main(), e.g. to create a QGuiApplication;
# it must list the cases with nothing but the offscreen platform.
function(horomi_add_test name)
    if(NOT BUILD_TESTING)
        return()
    endif()
    cmake_parse_arguments(T "NO_MAIN" ""
        "SOURCES;LIBS;ENVIRONMENT;FIXTURES;LABELS;RESOURCE_LOCK" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    # horomi_tests builds every test program and nothing else: what the
    # sanitizer build's tests need (the test command builds that target).
    if(NOT TARGET horomi_tests)
        add_custom_target(horomi_tests)
    endif()
    add_dependencies(horomi_tests ${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
    if(NOT T_NO_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    horomi_warnings(${name})
    horomi_test_code(${name})
    # The precompiled headers of the programs with the same Qt modules: the
    # window's set holds Qt Test, so only the programs that link it use it.
    # The programs without Qt compile faster without: GoogleTest alone is
    # read sooner than a precompiled header is loaded.
    if(horomi_app IN_LIST T_LIBS AND Qt6::Test IN_LIST T_LIBS)
        horomi_precompile(${name} app_tests)
    elseif(horomi_platform IN_LIST T_LIBS)
        horomi_precompile(${name} platform_tests)
    endif()

    horomi_test_properties(${name} ENVIRONMENT QT_QPA_PLATFORM=offscreen ${T_ENVIRONMENT})
    horomi_test_properties(${name} FIXTURES_REQUIRED ${T_FIXTURES})
    # Each case carries its program's name as a label: ctest -L window_test.
    horomi_test_properties(${name} LABELS ${name} ${T_LABELS})
    horomi_test_properties(${name} RESOURCE_LOCK ${T_RESOURCE_LOCK})
    get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    if(NOT HOROMI_TEST_DISCOVERY_ENVIRONMENT IN_LIST includes)
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
            ${HOROMI_TEST_DISCOVERY_ENVIRONMENT})
    endif()
    # The cases are registered when the folder ends, so that properties
    # added after this call reach them too.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _horomi_discover_tests [[${name}]])")
endfunction()

# horomi_test_properties(NAME PROPERTY value...): adds the values to a test
# property (COST, ENVIRONMENT, ENVIRONMENT_MODIFICATION, FIXTURES_REQUIRED,
# LABELS, RESOURCE_LOCK, RUN_SERIAL) of every case of the test program NAME.
# Call it in the folder that added the program.
function(horomi_test_properties name property)
    set_property(TARGET ${name} APPEND PROPERTY HOROMI_TEST_${property} ${ARGN})
endfunction()

# horomi_run_alone(NAME Suite.Case...): these cases of the test program NAME
# hold the program to a wall-clock bound (a window shown within a second)
# that a machine busy with other tests would break. Each counts as six
# processors, so that at the presets' six jobs it runs with no other test
# beside it, and carries the label "wallclock": the test command runs them
# on their own first, a few at a time (they mostly wait on their bounds), and
# then the rest. Call it in the folder that added the program; ctest stops
# with an error when a named case is gone, so that a renamed case does not
# lose its place.
function(horomi_run_alone name)
    set_property(TARGET ${name} APPEND PROPERTY HOROMI_TEST_ALONE ${ARGN})
endfunction()

# ctest lists the cases of NAME, then a file of ours gives every case the
# program's properties: the module's own PROPERTIES loses the separators of
# a list such as ENVIRONMENT.
function(_horomi_discover_tests name)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES  # parameters are named: keep the names, not the values
        DISCOVERY_TIMEOUT 60
        TEST_LIST ${name}_cases)
    set(properties "TIMEOUT 600")
    foreach(property IN ITEMS COST ENVIRONMENT ENVIRONMENT_MODIFICATION FIXTURES_REQUIRED LABELS
            RESOURCE_LOCK RUN_SERIAL)
        get_target_property(values ${name} HOROMI_TEST_${property})
        if(values)
            string(APPEND properties " ${property} [==[${values}]==]")
        endif()
    endforeach()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${file}
        "if(${name}_cases)\n"
        "  set_tests_properties(\${${name}_cases} PROPERTIES ${properties})\n"
        "endif()\n")
    get_target_property(alone ${name} HOROMI_TEST_ALONE)
    get_target_property(labels ${name} HOROMI_TEST_LABELS)
    if(NOT labels)
        set(labels "")
    endif()
    if(alone)
        # A program not built has no cases yet: ctest then reports it as
        # not built rather than stopping here.
        file(APPEND ${file}
            "if(${name}_cases)\n"
            "  foreach(case IN ITEMS ${alone})\n"
            "    list(FIND ${name}_cases \${case} index)\n"
            "    if(index EQUAL -1)\n"
            "      message(FATAL_ERROR \"${name} has no case \${case} to run alone\")\n"
            "    endif()\n"
            "  endforeach()\n"
            "  set_tests_properties(${alone} PROPERTIES PROCESSORS 6\n"
            "    LABELS [==[${labels};wallclock]==])\n"
            "endif()\n")
    endif()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
