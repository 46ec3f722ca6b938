# Checks of the source tree, run by CTest with the tests (label "checks"):
#   ctest --preset default -L checks
# They read the sources, not what was built: the sanitizer build leaves them
# to the normal one.
if(BUILD_TESTING AND NOT WIN32 AND NOT HOROMI_SANITIZE)
    # No include reaches a higher layer than its own.
    add_test(NAME check_layers
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-layers.sh ${PROJECT_SOURCE_DIR})
    # Every C++ file as clang-format 14 writes it with .clang-format.
    add_test(NAME check_format
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-format.sh ${PROJECT_SOURCE_DIR})
    # No Japanese text below the front-ends outside the message table.
    add_test(NAME check_words
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-words.sh ${PROJECT_SOURCE_DIR})
    set_tests_properties(check_layers check_format check_words
        PROPERTIES LABELS checks TIMEOUT 120)
endif()
