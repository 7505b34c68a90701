" Vim syntax file for Quimbrel rule files (*.rules).
if exists("b:current_syntax")
  finish
endif

" Keywords count in any case; names and values keep theirs.
syntax case ignore

" A comment opens where a token could begin, and closes at the next "!", wherever it is.
syntax region quimbrelComment start=/\%(^\|[ &(),.=?]\)\@<=!/ end=/!/

syntax keyword quimbrelKeyword if then
syntax match quimbrelOperator /[=&]/
syntax match quimbrelFullStop /\./
syntax match quimbrelParenthesis /[()]/

" prompt (name) = text?  The text runs to the first "?", over lines if need be.
syntax match quimbrelPromptStart /\<prompt\>/ nextgroup=quimbrelPromptName skipwhite skipnl
syntax region quimbrelPromptName matchgroup=quimbrelParenthesis start=/(/ end=/)/ contained
      \ nextgroup=quimbrelPromptEquals skipwhite skipnl
syntax match quimbrelPromptEquals /=/ contained nextgroup=quimbrelPromptText skipwhite skipnl
syntax region quimbrelPromptText start=/\S/ matchgroup=quimbrelOperator end=/?/ contained contains=quimbrelComment

" answers (name) = value & value ... .  The values run to the full stop, over lines if need be.
syntax match quimbrelAnswersStart /\<answers\>/ nextgroup=quimbrelAnswersName skipwhite skipnl
syntax region quimbrelAnswersName matchgroup=quimbrelParenthesis start=/(/ end=/)/ contained
      \ nextgroup=quimbrelAnswersEquals skipwhite skipnl
syntax match quimbrelAnswersEquals /=/ contained nextgroup=quimbrelAnswersValues skipwhite skipnl
syntax region quimbrelAnswersValues start=/\S/ matchgroup=quimbrelFullStop end=/\./ contained
      \ contains=quimbrelComment,quimbrelOperator

" goal (name)
syntax match quimbrelGoalStart /\<goal\>/ nextgroup=quimbrelGoalName skipwhite skipnl
syntax region quimbrelGoalName matchgroup=quimbrelParenthesis start=/(/ end=/)/ contained

" intro = text up to the first full stop: raw text, where "!" opens no comment.
syntax match quimbrelIntroStart /\<intro\>\s*=/ contains=quimbrelIntroKeyword,quimbrelOperator
      \ nextgroup=quimbrelIntroText skipnl
syntax match quimbrelIntroKeyword /\<intro\>/ contained
syntax region quimbrelIntroText start=/./ matchgroup=quimbrelFullStop end=/\./ contained

highlight default link quimbrelComment Comment
highlight default link quimbrelKeyword Statement
highlight default link quimbrelPromptStart Statement
highlight default link quimbrelGoalStart Statement
highlight default link quimbrelAnswersStart Statement
highlight default link quimbrelAnswersEquals Operator
highlight default link quimbrelAnswersName Identifier
highlight default link quimbrelIntroKeyword Statement
highlight default link quimbrelOperator Operator
highlight default link quimbrelPromptEquals Operator
highlight default link quimbrelFullStop Delimiter
highlight default link quimbrelParenthesis Delimiter
highlight default link quimbrelPromptName Identifier
highlight default link quimbrelGoalName Identifier
highlight default link quimbrelPromptText String
highlight default link quimbrelIntroText String

let b:current_syntax = "quimbrel"
