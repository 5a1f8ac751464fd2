# The floor zips the package's own parts again, so the bench unzips them first.
target_link_libraries(word_docx_bench PRIVATE QuaZip::QuaZip)
