# The live wall of deco play: SDL2 for the window, SDL2_ttf for the overlay
# text. Its tests link the wall without the command line.
find_package(SDL2 REQUIRED CONFIG)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)

add_library(deco_wall STATIC
  wall.cpp
  wall_feed.cpp
  wall_keys.cpp
  wall_layout.cpp
  wall_overlay.cpp
  wall_screenshot.cpp
  wall_text.cpp)
target_include_directories(deco_wall PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(deco_wall PUBLIC deco deco_tool_core SDL2::SDL2 PkgConfig::SDL2_TTF)
deco_warnings(deco_wall)
target_sources(deco_tool PRIVATE cmd_play.cpp)
target_link_libraries(deco_tool PRIVATE deco_wall)
