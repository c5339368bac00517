# Tests of deco play: its pure parts and its keys (GoogleTest, on SDL's
# offscreen driver), and a screenshot under Xvfb checked against the stream.
add_executable(deco_wall_tests wall_layout_test.cpp wall_keys_test.cpp)
target_link_libraries(deco_wall_tests PRIVATE deco_wall GTest::gtest_main)
target_compile_definitions(deco_wall_tests PRIVATE DECO_SAMPLE_FILE="${PROJECT_SOURCE_DIR}/samples/deco-sample.dstream")
deco_warnings(deco_wall_tests)
set(DECO_WALL_LSAN "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/wall_lsan.supp")
gtest_discover_tests(deco_wall_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120 ENVIRONMENT ${DECO_WALL_LSAN})

add_executable(deco_wall_check wall_check.cpp)
find_package(nlohmann_json REQUIRED)
target_link_libraries(deco_wall_check PRIVATE deco_wall nlohmann_json::nlohmann_json)
deco_warnings(deco_wall_check)
add_test(NAME tool_wall_screenshot
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wall_test.sh $<TARGET_FILE:deco_tool> $<TARGET_FILE:deco_wall_check>
          ${PROJECT_SOURCE_DIR}/samples/deco-sample.dstream ${CMAKE_CURRENT_BINARY_DIR}/work-wall)
set_tests_properties(tool_wall_screenshot PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 ENVIRONMENT ${DECO_WALL_LSAN})
