# Debian packages of the install, one a component, made by `cpack -G DEB`
# (or the `package` target) in a build configured for the prefix /usr:
#   libdeco0      the shared library (runtime)
#   libdeco-dev   the header, the CMake package, deco.pc, the link name (development)
#   deco-tools    the deco tool (tools)
# The version is the project's; dpkg-shlibdeps finds what each package's
# binaries need from the system, the packages' own order comes from the
# components' dependencies.
set(CPACK_PACKAGE_NAME deco)
set(CPACK_PACKAGE_VENDOR "deco developers")
set(CPACK_PACKAGE_CONTACT "deco developers <deco@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Multi-channel audio-video stream decoder")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(DECO_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL tools)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libdeco${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Programs built against this version run with any later one of the same
# soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libdeco-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME deco-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
# The tool links the library of libdeco0, which dpkg-shlibdeps cannot look
# up on the build machine: it is found in the package's own staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)

include(CPack)
cpack_add_component(runtime DISPLAY_NAME "deco shared library"
  DESCRIPTION "The deco decoder library, loaded by hosts at run time.")
cpack_add_component(development DISPLAY_NAME "deco development files" DEPENDS runtime
  DESCRIPTION "Header, CMake package and pkg-config file for building hosts against deco.")
cpack_add_component(tools DISPLAY_NAME "deco tool" DEPENDS runtime
  DESCRIPTION "The deco command-line tool: inspect, decode and import stream files.")
