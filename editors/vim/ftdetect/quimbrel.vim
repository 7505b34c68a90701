" Quimbrel rule files. Vim takes *.rules for another language of rules, whose plugin
" leaves b:did_ftplugin behind: this one wins, and its plugin loads.
autocmd BufRead,BufNewFile *.rules unlet! b:did_ftplugin | set filetype=quimbrel
