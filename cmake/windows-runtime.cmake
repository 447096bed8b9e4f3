# The DLLs a Windows build of the window loads, stripped and copied beside the
# programs in the build tree (so the programs and their tests run there under
# wine as from the .zip), and installed with them: Qt's libraries, the platform
# plugins (windows; offscreen for runs without a display), the widget style,
# the compiler's runtime (POSIX thread model), and a qt.conf that points Qt at
# the program's own folder wherever it was unpacked.
#   quelpa_windows_runtime(TARGET_TO_MAKE)

function(quelpa_windows_runtime target)
  get_filename_component(qt_prefix "${Qt5_DIR}/../../.." ABSOLUTE)
  set(files)  # "source|subfolder|install?"
  foreach(lib Qt5Core Qt5Gui Qt5Widgets)
    list(APPEND files "${qt_prefix}/bin/${lib}.dll||ON")
  endforeach()
  # The tests' library, in the build tree only.
  list(APPEND files "${qt_prefix}/bin/Qt5Test.dll||OFF")
  foreach(plugin platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle)
    if(EXISTS "${qt_prefix}/plugins/${plugin}.dll")
      get_filename_component(sub ${plugin} DIRECTORY)
      list(APPEND files "${qt_prefix}/plugins/${plugin}.dll|${sub}|ON")
    endif()
  endforeach()
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler's runtime ${dll} was not found (${CMAKE_CXX_COMPILER})")
    endif()
    list(APPEND files "${path}||ON")
  endforeach()

  set(strip ${CMAKE_STRIP})
  if(NOT strip)
    find_program(strip x86_64-w64-mingw32-strip REQUIRED)
  endif()
  set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set(outputs)
  foreach(entry ${files})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 source)
    list(GET entry 1 sub)
    list(GET entry 2 ship)
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "${source} is missing: is CMAKE_PREFIX_PATH the Qt of scripts/windows-deps.sh?")
    endif()
    get_filename_component(name "${source}" NAME)
    set(out ${bin}/${name})
    if(sub)
      set(out ${bin}/${sub}/${name})
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/${sub}
      COMMAND ${strip} --strip-unneeded -o ${out} ${source}
      DEPENDS ${source} VERBATIM)
    list(APPEND outputs ${out})
    if(ship)
      install(FILES ${out} DESTINATION ${QUELPA_INSTALL_BINDIR}/${sub} COMPONENT gui)
    endif()
  endforeach()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\n")
  add_custom_command(OUTPUT ${bin}/qt.conf
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/qt.conf ${bin}/qt.conf
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/qt.conf VERBATIM)
  install(FILES ${bin}/qt.conf DESTINATION ${QUELPA_INSTALL_BINDIR} COMPONENT gui)
  add_custom_target(${target} ALL DEPENDS ${outputs} ${bin}/qt.conf)
endfunction()
