" Quimbrel rule files: comments between "!", and quimbrel-kb check as the compiler.
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=!\ %s\ !
compiler quimbrel
let b:undo_ftplugin = "setlocal commentstring< makeprg< errorformat<"
