# velmora_lalr(<out_prefix> GRAMMARS <files...> NAMESPACE <ns> [TARGET <lib>] [REPORT <file>]
#              [ACTIONS <prefix>])
#
# Generates <out_prefix>.h and <out_prefix>.cpp from the grammar files, which
# are concatenated in the given order (so generated rules can be appended to
# a hand-written grammar). With ACTIONS the action table goes into
# <prefix>.h and <prefix>.cpp of its own. With TARGET the sources are added
# to that library, and the library sees the generated headers and the table
# runtime.
function(velmora_lalr out_prefix)
  cmake_parse_arguments(L "" "NAMESPACE;TARGET;REPORT;ACTIONS" "GRAMMARS" ${ARGN})
  if(NOT L_GRAMMARS OR NOT L_NAMESPACE)
    message(FATAL_ERROR "velmora_lalr(${out_prefix}): GRAMMARS and NAMESPACE are required")
  endif()
  if(NOT IS_ABSOLUTE "${out_prefix}")
    set(out_prefix ${CMAKE_CURRENT_BINARY_DIR}/${out_prefix})
  endif()
  get_filename_component(out_dir ${out_prefix} DIRECTORY)
  set(grammars)
  foreach(f IN LISTS L_GRAMMARS)
    if(NOT IS_ABSOLUTE "${f}")
      set(f ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endif()
    list(APPEND grammars ${f})
  endforeach()
  set(report_args)
  set(outputs ${out_prefix}.h ${out_prefix}.cpp)
  if(L_REPORT)
    if(NOT IS_ABSOLUTE "${L_REPORT}")
      set(L_REPORT ${CMAKE_CURRENT_BINARY_DIR}/${L_REPORT})
    endif()
    set(report_args --report ${L_REPORT})
    list(APPEND outputs ${L_REPORT})
  endif()
  set(action_args)
  set(action_sources)
  if(L_ACTIONS)
    if(NOT IS_ABSOLUTE "${L_ACTIONS}")
      set(L_ACTIONS ${CMAKE_CURRENT_BINARY_DIR}/${L_ACTIONS})
    endif()
    set(action_args --actions ${L_ACTIONS})
    set(action_sources ${L_ACTIONS}.cpp ${L_ACTIONS}.h)
    list(APPEND outputs ${action_sources})
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND $<TARGET_FILE:lalrgen> -o ${out_prefix} --namespace ${L_NAMESPACE} ${report_args} ${action_args} ${grammars}
    DEPENDS lalrgen ${grammars}
    COMMENT "Generating LALR(1) tables ${out_prefix}.cpp"
    VERBATIM)
  if(L_TARGET)
    target_sources(${L_TARGET} PRIVATE ${out_prefix}.cpp ${out_prefix}.h ${action_sources})
    target_include_directories(${L_TARGET} PUBLIC ${out_dir})
    target_link_libraries(${L_TARGET} PUBLIC velmora_lalr_runtime)
  endif()
endfunction()
