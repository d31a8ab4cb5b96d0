# Every external library the runtime uses, found once and handed to all
# subsystems through qm_deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(ALUT REQUIRED IMPORTED_TARGET freealut)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(FFI REQUIRED IMPORTED_TARGET libffi)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Dear ImGui with its SDL2 and OpenGL 3 back ends (the debug window).
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Fast inflating of the plain PNG form of texture pages.
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_library(BOX2D_LIBRARY box2d REQUIRED)
find_path(BOX2D_INCLUDE_DIR box2d/box2d.h REQUIRED)

add_library(qm_deps INTERFACE)
target_include_directories(qm_deps INTERFACE ${PROJECT_SOURCE_DIR}/src ${BOX2D_INCLUDE_DIR})
target_link_libraries(qm_deps INTERFACE
  PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::JSONC PkgConfig::OPENAL PkgConfig::ALUT
  PkgConfig::CURL PkgConfig::MPG123 PkgConfig::FFI PkgConfig::FREETYPE PkgConfig::IMGUI
  PkgConfig::FONTCONFIG PkgConfig::DEFLATE
  ZLIB::ZLIB PNG::PNG ${BOX2D_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS})
