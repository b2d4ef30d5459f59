# Puts the settings file naming taskel500 as the descriptor editor into
# kestrane's start-up folder, never over a settings file that is there.
if(NOT EXISTS "${TARGET}")
  configure_file("${SOURCE}" "${TARGET}" COPYONLY)
endif()
