# Fills the default patch folder with the sample patches, but only when it does not exist:
# a folder the user has filled is never touched.
if(NOT EXISTS "${TARGET}")
  file(MAKE_DIRECTORY "${TARGET}")
  file(GLOB samples "${SOURCE}/*.vkp")
  file(COPY ${samples} DESTINATION "${TARGET}")
endif()
