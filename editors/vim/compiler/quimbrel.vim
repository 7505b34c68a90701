" Vim compiler file: quimbrel-kb check, so that :make lists a rule file's findings.
if exists("current_compiler")
  finish
endif
let current_compiler = "quimbrel"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

" %:S quotes the file name for the shell, so that a name with blanks stays one argument.
CompilerSet makeprg=quimbrel-kb\ check\ %:S
" FILE:LINE:COLUMN: severity: message [code]; the quoted source lines and carets are
" left out, and a finding without a line (no goal statement) names only the file.
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ %tote:\ %m,
      \%f:%l:\ %trror:\ %m,
      \%f:%l:\ %tarning:\ %m,
      \%f:\ %trror:\ %m,
      \%-G%.%#
