" Reads the lines of $AS3EMBED_LINES into vim's quickfix list with the
" default 'errorformat', and writes one line per entry to $AS3EMBED_OUT:
" valid, line number, file name, separated by tabs.
cgetexpr readfile($AS3EMBED_LINES)
let s:found = []
for s:entry in getqflist()
  call add(s:found, s:entry.valid . "\t" . s:entry.lnum . "\t" . bufname(s:entry.bufnr))
endfor
call writefile(s:found, $AS3EMBED_OUT)
qall!
