# Copies the seed files (paths or globs, ';'-separated in SEEDS) into DEST.
foreach(pattern IN LISTS SEEDS)
  file(GLOB found ${pattern})
  foreach(file IN LISTS found)
    if(NOT IS_DIRECTORY ${file})
      file(COPY ${file} DESTINATION ${DEST})
    endif()
  endforeach()
endforeach()
