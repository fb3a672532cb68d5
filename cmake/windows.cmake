# The Windows build: the saver as a native screen saver, SparseSaver.scr.
# The platform is the system itself: platform/ is not compiled, shell/,
# music/, audio/ and intro/ build against the real Windows headers and libraries, and
# the resource script goes to the system's resource compiler (windres).
#
# The resource script embeds three files a host build makes (the picture, the
# icon and the song); scripts/build-windows.sh builds them first and names
# their folder in SPARSE_GENERATED_FOLDER.
enable_language(RC)

set(SPARSE_GENERATED_FOLDER "" CACHE PATH
    "Folder holding sparse_logo.bmp, sparse_saver.ico and sparse.xm from a host build")
foreach(file sparse_logo.bmp sparse_saver.ico sparse.xm)
  if(NOT EXISTS "${SPARSE_GENERATED_FOLDER}/${file}")
    message(FATAL_ERROR "${file} is missing from SPARSE_GENERATED_FOLDER (\"${SPARSE_GENERATED_FOLDER}\"): "
                        "build it on the host first, as scripts/build-windows.sh does")
  endif()
endforeach()

# One self-contained file: no C or C++ runtime DLLs beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
# The real headers' min and max macros would break std::min and std::max.
add_compile_definitions(NOMINMAX)

# What the subsystems' own build files link: the system's declarations and
# libraries instead of our platform layer.
# platform/windows/ holds the few services of ours that Win32 has no call for.
add_library(sparse_win32_headers INTERFACE)
file(GLOB WINDOWS_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/windows/*.cpp)
add_library(sparse_platform STATIC ${WINDOWS_PLATFORM_SOURCES})
target_include_directories(sparse_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sparse_platform PUBLIC glu32 opengl32 winmm gdi32 user32 advapi32 kernel32)

add_subdirectory(music)
add_subdirectory(audio)
add_subdirectory(intro)

file(GLOB SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shell/*.cpp)
list(REMOVE_ITEM SHELL_SOURCES ${CMAKE_SOURCE_DIR}/shell/main.cpp)
add_library(sparse_shell STATIC ${SHELL_SOURCES})
target_include_directories(sparse_shell PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sparse_shell PUBLIC sparse_intro sparse_platform)

set(RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/resources/sparse_saver.rc)
set_source_files_properties(${RESOURCE_SCRIPT} PROPERTIES
  INCLUDE_DIRECTORIES "${SPARSE_GENERATED_FOLDER};${SPARSE_VERSION_FOLDER}"
  OBJECT_DEPENDS "${SPARSE_GENERATED_FOLDER}/sparse_logo.bmp;${SPARSE_GENERATED_FOLDER}/sparse_saver.ico;${SPARSE_GENERATED_FOLDER}/sparse.xm;${SPARSE_VERSION_FOLDER}/sparse_version.h")

add_executable(SparseSaver WIN32 ${CMAKE_SOURCE_DIR}/shell/main.cpp ${RESOURCE_SCRIPT})
target_link_libraries(SparseSaver PRIVATE sparse_shell)
set_target_properties(SparseSaver PROPERTIES SUFFIX .scr RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Test helper run under Wine by tests/windows/run.sh: the preview's host window.
add_executable(preview_host ${CMAKE_SOURCE_DIR}/tests/windows/preview_host.cpp)
set_target_properties(preview_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(preview_host PRIVATE user32 kernel32)

# Frames per second of every scene, for running under Wine next to
# bench/scene_rate_bench on Linux.
add_executable(scene_rate ${CMAKE_SOURCE_DIR}/tests/windows/scene_rate.cpp)
set_target_properties(scene_rate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(scene_rate PRIVATE sparse_shell)
