# Gives one bounded run a fresh copy of the committed seeds, so that its
# start-up stays short however much earlier runs found:
#   cmake -DSEEDS=FOLDER -DCORPUS=FOLDER -P corpus_copy.cmake
file(REMOVE_RECURSE "${CORPUS}")
file(COPY "${SEEDS}/" DESTINATION "${CORPUS}")
