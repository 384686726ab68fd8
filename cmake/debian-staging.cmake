# Run by CPack on the staged files before they are packed: Debian's policy wants the manual page
# compressed, a changelog (compressed too) and its copyright file beside the documents. gzip -n:
# no name or time stamp in the files, so the same sources give the same bytes.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docs "${stage}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT IS_DIRECTORY "${docs}")
  message(FATAL_ERROR "debian-staging: no ${docs} among the staged files")
endif()
file(COPY_FILE "${CPACK_TRAILS_SOURCE_DIR}/packaging/debian/copyright" "${docs}/copyright")
file(COPY_FILE "${CPACK_TRAILS_SOURCE_DIR}/packaging/debian/changelog" "${docs}/changelog")
file(GLOB manuals "${stage}/share/man/man*/*.[1-9]")
foreach(file IN LISTS manuals ITEMS "${docs}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "debian-staging: gzip ${file} failed")
  endif()
endforeach()
