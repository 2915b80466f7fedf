# Writes the completion script for one shell by running the built program:
#   cmake -DPROGRAM=<tessarow> -DSHELL_NAME=<bash|zsh|fish> -DOUTPUT=<file> -P this-file
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
# Run in the output directory, where no settings file lies around to be read.
execute_process(
  COMMAND ${PROGRAM} completion ${SHELL_NAME}
  WORKING_DIRECTORY ${dir}
  OUTPUT_FILE ${OUTPUT}.part
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "${PROGRAM} completion ${SHELL_NAME} failed (${result}): ${errors}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
