# Shell-completion scripts for bash, zsh and fish: printed by the freshly
# built program itself and installed where each shell looks for completions
# shipped with a package.
include(GNUInstallDirs)

set(TESSAROW_ZSH_COMPLETION_DIR "" CACHE STRING
    "Install directory of the zsh completion, relative to the prefix (empty: share/zsh/vendor-completions for prefix /usr, else share/zsh/site-functions)")

set(completion_dir ${CMAKE_BINARY_DIR}/completions)
set(completion_files)
foreach(shell bash zsh fish)
  set(file ${completion_dir}/tessarow.${shell})
  add_custom_command(
    OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tessarow> -DSHELL_NAME=${shell} -DOUTPUT=${file}
            -P ${PROJECT_SOURCE_DIR}/cmake/write_completion_script.cmake
    DEPENDS tessarow ${PROJECT_SOURCE_DIR}/cmake/write_completion_script.cmake
    COMMENT "Writing the ${shell} completion script"
    VERBATIM)
  list(APPEND completion_files ${file})
endforeach()
add_custom_target(tessarow_completion_scripts ALL DEPENDS ${completion_files})

install(FILES ${completion_dir}/tessarow.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tessarow)
install(FILES ${completion_dir}/tessarow.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d RENAME tessarow.fish)
# zsh has no single vendor directory: Debian's zsh searches
# /usr/share/zsh/vendor-completions, a build of zsh from source searches
# $prefix/share/zsh/site-functions. Decided at install time, since
# "cmake --install --prefix" may change the prefix.
install(CODE "
  set(zsh_dir \"${TESSAROW_ZSH_COMPLETION_DIR}\")
  if(NOT zsh_dir)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(zsh_dir \"${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
    else()
      set(zsh_dir \"${CMAKE_INSTALL_DATADIR}/zsh/site-functions\")
    endif()
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zsh_dir}\" TYPE FILE
       RENAME _tessarow FILES \"${completion_dir}/tessarow.zsh\")
")
