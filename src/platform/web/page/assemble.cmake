# Writes the page: the template with the style, the page's script and the program (the
# JavaScript Emscripten made, the WebAssembly inline) put in.
file(READ ${PAGE_DIR}/page.css QUIMBREL_STYLE)
file(READ ${PAGE_DIR}/page.js QUIMBREL_PAGE_SCRIPT)
file(READ ${PROGRAM} QUIMBREL_PROGRAM)
string(TOLOWER "${QUIMBREL_PROGRAM}${QUIMBREL_PAGE_SCRIPT}" scripts)
string(FIND "${scripts}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "a script holds </script, which would end it in the page")
endif()
set(QUIMBREL_VERSION ${VERSION})
configure_file(${PAGE_DIR}/quimbrel.html.in ${OUTPUT}.tmp @ONLY)
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
