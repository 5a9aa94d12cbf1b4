# Cross build of the Qt-free parts for 64-bit Windows with Debian's mingw-w64 (posix threads).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DRT417_WITH_QT=OFF
# Programs and driver libraries link the compiler's runtime statically, so they run under wine
# (or on a bare Windows) without a DLL path; wine is the emulator ctest runs them with.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RT417_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RT417_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RT417_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RT417_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${RT417_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${RT417_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Windows 10 and later, the wide-character Win32 API. (A lean <windows.h> without min/max macros
# is each library's own choice, made where it includes it.)
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
add_link_options(-static -static-libgcc -static-libstdc++)

# The header-only CLI11 and nlohmann/json are taken from the build machine's /usr/include, but
# /usr/include itself must never reach the cross compiler: a folder in the build tree holds only
# those two (linked) and copies of their CMake package files, which find their headers relative
# to themselves.
if(NOT RT417_CROSS_HEADERS)
    set(RT417_CROSS_HEADERS ${CMAKE_BINARY_DIR}/cross-headers)
endif()
foreach(package_dir CLI11 nlohmann_json)
    if(EXISTS /usr/share/cmake/${package_dir}
       AND NOT EXISTS ${RT417_CROSS_HEADERS}/share/cmake/${package_dir})
        file(MAKE_DIRECTORY ${RT417_CROSS_HEADERS}/share/cmake)
        file(COPY /usr/share/cmake/${package_dir} DESTINATION ${RT417_CROSS_HEADERS}/share/cmake)
    endif()
endforeach()
foreach(header_dir CLI nlohmann)
    if(EXISTS /usr/include/${header_dir} AND NOT EXISTS ${RT417_CROSS_HEADERS}/include/${header_dir})
        file(MAKE_DIRECTORY ${RT417_CROSS_HEADERS}/include)
        file(CREATE_LINK /usr/include/${header_dir} ${RT417_CROSS_HEADERS}/include/${header_dir}
             SYMBOLIC)
    endif()
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${RT417_MINGW_TRIPLE} ${RT417_CROSS_HEADERS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and test discovery run the Windows programs under wine.
find_program(RT417_WINE NAMES wine64 wine)
if(RT417_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RT417_WINE})
endif()
