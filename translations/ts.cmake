# Extracts the texts of the code with lupdate, then checks or refreshes the
# translation sources with ts_tool (see ts_tool.cpp).
#   cmake -DMODE=check|refresh -DLUPDATE=... -DTS_TOOL=... -DSOURCE_DIR=...
#         -DTS_DIR=... -DWORK_DIR=... -DLANGUAGES=chs,ja -P ts.cmake
# Every language of LANGUAGES has its main file, quelpa_LANG.ts, which the
# refresh adds new texts to.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(extracted ${WORK_DIR}/code.ts)
execute_process(
  COMMAND ${LUPDATE} -silent -no-obsolete -locations none ${SOURCE_DIR}/src -ts ${extracted}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${extracted})
  message(FATAL_ERROR "lupdate failed (${status})")
endif()
string(REPLACE "," ";" languages "${LANGUAGES}")
foreach(language ${languages})
  if(NOT EXISTS ${TS_DIR}/quelpa_${language}.ts)
    message(FATAL_ERROR "no translations/quelpa_${language}.ts")
  endif()
endforeach()
file(GLOB ts_files ${TS_DIR}/*.ts)
list(SORT ts_files)
execute_process(COMMAND ${TS_TOOL} ${MODE} ${extracted} ${ts_files} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ts_tool ${MODE}: ${status}")
endif()
