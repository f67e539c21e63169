# gurdo_add_models(TARGET name MODELS a.mqo b.mqo ... [SCALE s] [OUTPUT_DIR dir] [STRICT]
#                  [DEFAULT_MATERIAL material])
#
# One build step per model: `gurdo_zmd convert` writes OUTPUT_DIR/NAME.zmd
# and NAME.zmd.txt (and NAME.log) for model NAME.mqo, with a depfile that
# names the model and the texture files its naming convention looks for, so
# the step runs again when any of them changes or such a texture is added.
# The target `name` (built by default) depends on every output; its
# property GURDO_ZMD_FILES lists the .zmd files.
#
# MODELS are relative to the current source folder, OUTPUT_DIR (default
# NAME_zmd) to the current build folder; keep OUTPUT_DIR apart from the
# models' folders. SCALE is the converter's scale (default 1); with STRICT
# a model whose log has an ERROR line fails the build. With
# DEFAULT_MATERIAL, faces without a material are exported with a material
# of that name instead of being dropped (convert --default-material).
function(gurdo_add_models)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "STRICT" "TARGET;SCALE;OUTPUT_DIR;DEFAULT_MATERIAL" "MODELS")
  if(CMAKE_VERSION VERSION_LESS 3.20)
    message(FATAL_ERROR "gurdo_add_models needs CMake 3.20 or later for its depfiles")
  endif()
  if(NOT TARGET gurdo::gurdo_zmd OR NOT TARGET gurdo::gurdo_mqo_to_zmd)
    message(FATAL_ERROR "gurdo_add_models: the programs gurdo_zmd and gurdo_mqo_to_zmd are not installed "
      "(Debian package gurdo-mqo-to-zmd)")
  endif()
  if(NOT ARG_TARGET OR NOT ARG_MODELS)
    message(FATAL_ERROR "gurdo_add_models: TARGET and MODELS are required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gurdo_add_models: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${ARG_TARGET}_zmd)
  endif()
  cmake_path(ABSOLUTE_PATH ARG_OUTPUT_DIR BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NORMALIZE OUTPUT_VARIABLE out)

  set(options)
  if(DEFINED ARG_SCALE)
    list(APPEND options --scale ${ARG_SCALE})
  endif()
  if(ARG_STRICT)
    list(APPEND options --strict)
  endif()
  if(DEFINED ARG_DEFAULT_MATERIAL)
    list(APPEND options --default-material ${ARG_DEFAULT_MATERIAL})
  endif()

  set(names)
  set(outputs)
  set(scenes)
  foreach(model IN LISTS ARG_MODELS)
    cmake_path(ABSOLUTE_PATH model BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    cmake_path(GET model STEM LAST_ONLY name)
    if(name IN_LIST names)
      message(FATAL_ERROR "gurdo_add_models: two models named ${name} in ${ARG_TARGET}")
    endif()
    list(APPEND names ${name})
    add_custom_command(
      OUTPUT ${out}/${name}.zmd ${out}/${name}.zmd.txt
      COMMAND gurdo::gurdo_zmd convert --quiet --depfile -j 1 ${options} -o ${out} ${model}
      DEPENDS ${model} $<TARGET_FILE:gurdo::gurdo_zmd> $<TARGET_FILE:gurdo::gurdo_mqo_to_zmd>
      BYPRODUCTS ${out}/${name}.log
      DEPFILE ${out}/${name}.zmd.d
      COMMENT "Converting ${name}.mqo"
      VERBATIM)
    list(APPEND outputs ${out}/${name}.zmd ${out}/${name}.zmd.txt)
    list(APPEND scenes ${out}/${name}.zmd)
  endforeach()
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${outputs})
  set_target_properties(${ARG_TARGET} PROPERTIES GURDO_ZMD_FILES "${scenes}")
endfunction()
