# Configures, builds and runs the codec-alone project: -DSOURCE_DIR (the
# program's), -DBINARY_DIR, -DCOMPILER, -DGENERATOR.
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/cmake/codec-alone" -B "${BINARY_DIR}"
                        -G "${GENERATOR}" -DCMAKE_CXX_COMPILER=${COMPILER} -DKV_SOURCE_DIR=${SOURCE_DIR}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${BINARY_DIR}/codec_alone" COMMAND_ERROR_IS_FATAL ANY)
