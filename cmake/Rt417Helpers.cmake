include_guard(GLOBAL)

# Puts a program or a driver library into the shared bin folder.
function(rt417_place_in_bin target)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${RT417_BIN_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${RT417_BIN_DIR})
endfunction()

# The sanitizers' options every test runs with in a sanitizer build (empty otherwise), into <var>.
function(rt417_sanitizer_environment var)
    set(env)
    if(RT417_SANITIZE)
        set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    set(${var} ${env} PARENT_SCOPE)
endfunction()

# rt417_add_gtest(<name> SOURCES <files...> LIBS <targets...> [QT] [ENV <VAR=value>...])
# One GoogleTest program linked to the core libraries it tests; QT runs it offscreen.
function(rt417_add_gtest name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(env ${ARG_ENV})
    if(ARG_QT)
        list(APPEND env QT_QPA_PLATFORM=offscreen)
    endif()
    rt417_sanitizer_environment(sanitizer_env)
    list(APPEND env ${sanitizer_env})
    if(CMAKE_CROSSCOMPILING)
        # Under an emulator (wine) a start costs far more than a test: one run of the whole
        # program, its failures named in its output.
        add_test(NAME ${name} COMMAND ${name})
        rt417_cross_test_properties(${name})
        if(env)
            set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${env})
        endif()
        return()
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                         PROPERTIES TIMEOUT 300)
    if(env)
        # gtest_discover_tests flattens a list among its PROPERTIES, so only the first variable
        # would reach ENVIRONMENT. Instead, once ctest has discovered the tests (listed in
        # <name>_TESTS), a script of our own sets the whole list on them.
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
        file(WRITE ${script}
             "if(${name}_TESTS)\n"
             "    set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
             "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
endfunction()

# A program whose main window opens the frequency trend window from its library: it gives the
# library the tool's classes and link binding (its symbols exported), needs Qt Charts only if it
# uses them itself (--as-needed), and is built with the library beside it.
function(rt417_loads_trend_window target)
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    target_link_options(${target} PRIVATE -Wl,--as-needed)
    add_dependencies(${target} rt417-trend-window)
endfunction()

# What every test of a cross build (its programs run under wine) needs: a wine prefix of the
# build's own, made once by the test wine_prefix, no display and no debug chatter.
function(rt417_cross_test_properties test)
    set_tests_properties(${test} PROPERTIES
        FIXTURES_REQUIRED wine_prefix
        TIMEOUT 300
        ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;DISPLAY=;WAYLAND_DISPLAY=")
endfunction()
