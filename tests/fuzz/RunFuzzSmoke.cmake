# A short libFuzzer run for ctest: -DFUZZER=program -DSEEDS=kept-seeds -DSCRATCH=folder -DRUNS=n.
# New inputs go to the scratch folder, emptied first, so every run starts from the same corpus;
# a crash leaves its input there as crash-*.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus)
execute_process(COMMAND ${FUZZER} -seed=1 -runs=${RUNS} -artifact_prefix=${SCRATCH}/
                        ${SCRATCH}/corpus ${SEEDS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${result}); the input is in ${SCRATCH}")
endif()
