# Writes a program's man page from its own --help and --version with
# help2man, so the page cannot drift from the program. With COMMANDS=ON the
# --help of every command the program lists under "Commands:" goes into a
# COMMANDS section.
#   cmake -DHELP2MAN=... -DPROGRAM=... -DNAME=... -DSUMMARY=... -DOUTPUT=...
#         [-DCOMMANDS=ON] -P manpage.cmake
set(include_file ${OUTPUT}.include)
set(include_text "")
if(COMMANDS)
  execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed")
  endif()
  string(REGEX MATCH "Commands:\n([^\n]+\n)+" listed "${help}")
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "${listed}")
  set(include_text "[COMMANDS]\n")
  foreach(name ${names})
    string(STRIP "${name}" name)
    execute_process(COMMAND ${PROGRAM} ${name} --help OUTPUT_VARIABLE text)
    # roff: a leading dot or quote starts a request, a backslash an escape.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" text "${text}")
    string(APPEND include_text ".TP\n.B ${name}\n.nf\n${text}.fi\n")
  endforeach()
endif()
set(include_option)
if(include_text)
  file(WRITE ${include_file} "${include_text}")
  set(include_option --include=${include_file})
endif()
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${SUMMARY}
          ${include_option} --output=${OUTPUT} ${PROGRAM}
  RESULT_VARIABLE status)
file(REMOVE ${include_file})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}")
endif()
