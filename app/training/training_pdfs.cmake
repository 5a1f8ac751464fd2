# The guide and workbook PDFs of the learning paths, written at build time from the catalogue
# by a small program and shipped inside the app as "assets/training/<id>-guide.pdf" and
# "assets/training/<id>-workbook.pdf".
add_executable(brelt-training-pdfs
  ${CMAKE_CURRENT_SOURCE_DIR}/training/tool/training_pdf_tool.cxx
  ${CMAKE_CURRENT_SOURCE_DIR}/training/training_catalogue.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/training/training_documents.cpp)
target_include_directories(brelt-training-pdfs PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(brelt-training-pdfs PRIVATE Qt6::Gui brelt_warnings)

set(TRAINING_PDF_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/assets/training)
set(TRAINING_PDFS)
foreach(id fire-safety fire-risk-assessment risk-assessment asbestos-awareness coshh manual-handling
    working-at-height)
  list(APPEND TRAINING_PDFS ${TRAINING_PDF_DIR}/${id}-guide.pdf ${TRAINING_PDF_DIR}/${id}-workbook.pdf)
endforeach()
add_custom_command(
  OUTPUT ${TRAINING_PDFS}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:brelt-training-pdfs> ${TRAINING_PDF_DIR}
  DEPENDS brelt-training-pdfs
  COMMENT "Writing the training guides and workbooks"
  VERBATIM)
qt_add_resources(app "brelt_training_pdfs"
  PREFIX /
  BASE ${CMAKE_CURRENT_BINARY_DIR}/generated
  FILES ${TRAINING_PDFS})
