# The libraries that norb.config and Tavik.config name, assembled from
# their sources in config/src (installed there too, so the debugger finds
# them) by the tree's own vexaasm and packed with its vexalib:
#
#   lib/norb/libdummy.lib     the placeholder every C project that does not
#                             use the library links
#   lib/norb/<base><v>.lib    the drivers norbport, norbportsim (the
#                             simulator's ports) and norbuart, in the four
#                             variants the build asks for: the memory model
#                             S, the optlink letter (T on, Y off) and D for
#                             the build with debug information
#   lib/tavik/tavik.lib       the kernel and its locking hooks
#   lib/tavik/taviksem.lib    semaphores
#   lib/tavik/tavikdpi.lib    the kernel's debug support with and without
#   lib/tavik/tavikdnpi.lib   priority inheritance
#
# The assembler and the librarian come later in the folder list, so the
# rules are made once every folder is read; a tree without them (VELMORA_ONLY)
# has none of these libraries.

function(velmora_features_libraries)
  if(NOT TARGET vexaasm OR NOT TARGET vexalib)
    return()
  endif()
  set(src ${CMAKE_SOURCE_DIR}/config/src)
  set(objdir ${CMAKE_BINARY_DIR}/ide/project/features/obj)
  set(outputs)

  # feature_object(<var> <source> <name> [switches...]): one object.
  function(feature_object var source name)
    get_filename_component(dir ${source} DIRECTORY)
    set(obj ${objdir}/${name}/${name}.obj)
    get_filename_component(base ${source} NAME_WE)
    file(GLOB includes ${dir}/*.inc)
    # The command runs in this folder: it must stand before the build starts,
    # as some generators change into it before running the command.
    file(MAKE_DIRECTORY ${objdir}/${name})
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}/${name}
      COMMAND $<TARGET_FILE:vexaasm> -quiet -nolist -noigcase -cpu:VEXAP53 -include:${dir} ${ARGN} ${source}
      COMMAND ${CMAKE_COMMAND} -E rename ${objdir}/${name}/${base}.obj ${obj}
      WORKING_DIRECTORY ${objdir}/${name}
      DEPENDS vexaasm ${source} ${includes} VERBATIM)
    set(${var} ${obj} PARENT_SCOPE)
  endfunction()

  # feature_library(<out> <objects...>): a library made anew from objects.
  function(feature_library out)
    set(members)
    foreach(obj IN LISTS ARGN)
      list(APPEND members "+\"${obj}\"")
    endforeach()
    list(JOIN members ", " text)
    get_filename_component(dir ${out} DIRECTORY)
    get_filename_component(name ${out} NAME)
    file(MAKE_DIRECTORY ${dir})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${out}
      COMMAND $<TARGET_FILE:vexalib> -quiet "${name} = ${text}"
      WORKING_DIRECTORY ${dir}
      DEPENDS vexalib ${ARGN} VERBATIM)
    set(outputs ${outputs} ${out} PARENT_SCOPE)
  endfunction()

  set(norblib ${CMAKE_BINARY_DIR}/lib/norb)
  set(taviklib ${CMAKE_BINARY_DIR}/lib/tavik)
  feature_object(dummy ${src}/norb/lib/libdummy.asm libdummy)
  feature_library(${norblib}/libdummy.lib ${dummy})
  foreach(base norbport norbportsim norbuart)
    feature_object(plain ${src}/norb/lib/${base}.asm ${base})
    feature_object(debug ${src}/norb/lib/${base}.asm ${base}_d -debug)
    foreach(optlink T Y)
      feature_library(${norblib}/${base}S${optlink}.lib ${plain})
      feature_library(${norblib}/${base}S${optlink}D.lib ${debug})
    endforeach()
  endforeach()

  feature_object(core ${src}/tavik/lib/tvkcore.asm tvkcore)
  feature_object(lock ${src}/tavik/lib/tvklock.asm tvklock)
  feature_object(sem ${src}/tavik/lib/tvksem.asm tvksem)
  feature_object(dpi ${src}/tavik/lib/tvkdebug.asm tvkdebug_pi -define:_PI=1)
  feature_object(dnpi ${src}/tavik/lib/tvkdebug.asm tvkdebug_npi -define:_PI=0)
  feature_library(${taviklib}/tavik.lib ${core} ${lock})
  feature_library(${taviklib}/taviksem.lib ${sem})
  feature_library(${taviklib}/tavikdpi.lib ${dpi})
  feature_library(${taviklib}/tavikdnpi.lib ${dnpi})

  add_custom_target(velmora_features_libraries ALL DEPENDS ${outputs})
  # Every build of a C project links the placeholder: what builds projects
  # (through the project library) needs the libraries made first. A fuzzing
  # tree builds only the readers and goes without.
  if(NOT VELMORA_FUZZ)
    add_dependencies(velmora_project velmora_features_libraries)
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_features_libraries)
