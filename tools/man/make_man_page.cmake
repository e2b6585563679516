# Writes the man page of one tool from its own --help and --version with
# help2man, plus a section with the --help of each of its commands.
# Run with cmake -P and:
#   TOOL      the built tool
#   HELP2MAN  help2man
#   WORK      a scratch folder
#   OUTPUT    the page to write
#   NAME      the one-line description for the NAME section
#   COMMANDS  the tool's commands, separated by commas (empty for none), or
#             "--commands" to take them from the tool's own list: the
#             first tab-separated field of each line it prints for that
#             option
#   EMULATOR  what runs the tool when it was cross-compiled, its words
#             separated by commas (empty for a native build)
foreach(var TOOL HELP2MAN WORK OUTPUT NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_man_page.cmake needs -D${var}=...")
  endif()
endforeach()

# A copy away from share/ so that the help names the sample's place in an
# installed tree, not this build tree's path.
get_filename_component(tool_name "${TOOL}" NAME)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin")
file(COPY "${TOOL}" DESTINATION "${WORK}/bin")
set(copy "${WORK}/bin/${tool_name}")

# help2man runs the program it is given by itself; for a cross-compiled
# tool it is given a script of the same name that runs the copy through the
# emulator (the copy stays in bin/, so the help names the same places).
set(run "${copy}")
set(run_prefix "")
if(EMULATOR)
  string(REPLACE "," ";" run_prefix "${EMULATOR}")
  set(script "#!/bin/sh\nexec")
  foreach(word IN LISTS run_prefix ITEMS "${copy}")
    string(APPEND script " '${word}'")
  endforeach()
  file(WRITE "${WORK}/script/${tool_name}" "${script} \"$@\"\n")
  file(COPY "${WORK}/script/${tool_name}" DESTINATION "${WORK}/run"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(run "${WORK}/run/${tool_name}")
endif()

# roff: a backslash is \e; a line that starts with '.' or '\'' would be a request.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(COMMANDS STREQUAL "--commands")
  execute_process(COMMAND ${run_prefix} "${copy}" --commands OUTPUT_VARIABLE registry RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR registry STREQUAL "")
    message(FATAL_ERROR "${tool_name} --commands failed: ${status}")
  endif()
  string(REGEX REPLACE "\t[^\n]*" "" registry "${registry}")
  string(STRIP "${registry}" registry)
  string(REPLACE "\n" ";" COMMANDS "${registry}")
else()
  string(REPLACE "," ";" COMMANDS "${COMMANDS}")
endif()
set(include "")
if(COMMANDS)
  string(APPEND include "[COMMANDS IN DETAIL]\n")
  foreach(command IN LISTS COMMANDS)
    execute_process(COMMAND ${run_prefix} "${copy}" ${command} --help
      OUTPUT_VARIABLE help RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${tool_name} ${command} --help failed: ${status}")
    endif()
    roff_text("${help}" help)
    string(APPEND include ".SS ${tool_name} ${command}\n.nf\n${help}.fi\n")
  endforeach()
endif()
set(include_option "")
if(include)
  file(WRITE "${WORK}/extra.h2m" "${include}")
  set(include_option "--include=${WORK}/extra.h2m")
endif()

execute_process(COMMAND "${HELP2MAN}" --no-info --section=1 "--name=${NAME}" ${include_option}
    "--output=${OUTPUT}" "${run}"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man ${tool_name} failed: ${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
