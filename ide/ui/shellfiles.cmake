# The shell's own files in the installation's bin/ folder, made at build
# time from the small sources beside them:
#   splash.bmp     the picture the start-up shows (drawn by makesplash);
#   VelmoraIde.htb the help book (a zip of the pages, the contents with the
#                  context numbers the windows ask for, and its project file).

add_executable(makesplash ${CMAKE_CURRENT_SOURCE_DIR}/splash/makesplash.cpp)
# A build-time tool: with the other generators, out of the installation.
set_target_properties(makesplash PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/buildtools)
set(velmora_splash ${CMAKE_BINARY_DIR}/bin/splash.bmp)
add_custom_command(OUTPUT ${velmora_splash}
  COMMAND makesplash ${velmora_splash}
  DEPENDS makesplash
  VERBATIM)

file(GLOB velmora_help_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/*)
set(velmora_help_names)
foreach(f ${velmora_help_sources})
  get_filename_component(n ${f} NAME)
  list(APPEND velmora_help_names ${n})
endforeach()
list(SORT velmora_help_names)
set(velmora_help_book ${CMAKE_BINARY_DIR}/bin/VelmoraIde.htb)
add_custom_command(OUTPUT ${velmora_help_book}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${velmora_help_book}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${velmora_help_book} --format=zip -- ${velmora_help_names}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/help
  DEPENDS ${velmora_help_sources}
  VERBATIM)

add_custom_target(velmora_shell_files ALL DEPENDS ${velmora_splash} ${velmora_help_book})

# The wizards' help pages beside their pages, in bin/wizardhelp (the tools
# INI's "Markup" "Path").
file(GLOB velmora_wizard_help CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wizardhelp/*.html)
foreach(f ${velmora_wizard_help})
  get_filename_component(n ${f} NAME)
  configure_file(${f} ${CMAKE_BINARY_DIR}/bin/wizardhelp/${n} COPYONLY)
endforeach()
