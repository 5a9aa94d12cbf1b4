include_guard(GLOBAL)

# GoogleTest for a cross build, compiled from Debian's sources (package googletest) with the
# cross compiler: the build machine's libgtest is for the build machine only. Gives the same
# targets find_package(GTest) gives.
set(RT417_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources for a cross build")
if(NOT EXISTS ${RT417_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${RT417_GOOGLETEST_SOURCE} "
                        "(apt-get install googletest, or set RT417_GOOGLETEST_SOURCE)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${RT417_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main gmock gmock_main)
    # Someone else's code: its warnings are not ours to mend.
    target_compile_options(${library} PRIVATE -w)
    if(NOT TARGET GTest::${library}) # googletest 1.11 and later name them so themselves
        add_library(GTest::${library} ALIAS ${library})
    endif()
endforeach()
