# The Debian package, made by CPack's DEB generator from the install rules
# (scripts/package runs it). Its dependencies are computed when the package
# is made, by dpkg-shlibdeps, from the program and from a probe that links
# the library the program opens with dlopen (cmake/package_depends.cmake.in).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TESSAROW_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reports cloud access granted through Active Directory groups")
# One paragraph, its lines short enough for the package tools.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "tessarow reads the directory groups through which an organisation grants"
    "AWS SSO accounts and DivvyCloud roles, and prints who holds what: the"
    "account groups of one person, every group of one person, every account"
    "group, or the members of each role of one account. It speaks LDAPv3 to"
    "Active Directory, with StartTLS and a verified certificate before the"
    "password is sent, and brings completion for bash, zsh and fish.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Installed as for the prefix /usr (the zsh completion's directory depends on
# it), then moved into the package.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_depends.cmake)

add_executable(tessarow_openssl_functions ${PROJECT_SOURCE_DIR}/packaging/openssl_functions.cc)
target_include_directories(tessarow_openssl_functions PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tessarow_openssl_functions PRIVATE OpenSSL::SSL OpenSSL::Crypto)
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps REQUIRED)
find_program(READELF_PROGRAM readelf REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package_depends.cmake.in ${CMAKE_BINARY_DIR}/package_depends.cmake.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package_depends.cmake INPUT ${CMAKE_BINARY_DIR}/package_depends.cmake.in)

include(CPack)
