# Writes OUTPUT, INPUT compressed as Debian wants its documents (best compression, no file name
# or time stamp in the header); with SCDOC set, INPUT is a scdoc source turned into troff first.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<file.gz> [-DSCDOC=<scdoc>] -DGZIP=<gzip> -P DebianDocument.cmake
if(SCDOC)
    execute_process(COMMAND ${SCDOC} COMMAND ${GZIP} -9n
                    INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}.part
                    RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
else()
    execute_process(COMMAND ${GZIP} -9n
                    INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}.part
                    RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
endif()
foreach(status IN LISTS statuses)
    if(NOT status EQUAL 0)
        file(REMOVE ${OUTPUT}.part)
        message(FATAL_ERROR "cannot make ${OUTPUT} from ${INPUT}: ${errors}")
    endif()
endforeach()
file(RENAME ${OUTPUT}.part ${OUTPUT})
