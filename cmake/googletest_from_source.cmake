# A cross build has no GoogleTest for its target: it is built from Debian's source tree
# (package googletest), whose build gives the names find_package(GTest) gives (GTest::gtest...).
set(TUMBRIX_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's source tree")
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# The project's warning flags are for its own code.
get_directory_property(tumbrix_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${TUMBRIX_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tumbrix_compile_options}")
