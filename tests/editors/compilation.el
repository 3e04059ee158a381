;; Reads the lines of $AS3EMBED_LINES in a compilation-mode buffer, as
;; M-x compile shows a build's output, and writes one line per input line to
;; $AS3EMBED_OUT: the message's type (0 info, 1 warning, 2 error), line
;; number and file name, separated by tabs, or "none" when it is no message.
(require 'compile)
(let ((coding-system-for-read 'utf-8)
      (coding-system-for-write 'utf-8)
      (found nil))
  (with-temp-buffer
    (insert-file-contents (getenv "AS3EMBED_LINES"))
    (compilation-mode)
    (font-lock-ensure)
    (goto-char (point-min))
    (while (not (eobp))
      (let ((message (get-text-property (point) 'compilation-message)))
        (push (if message
                  (let ((loc (compilation--message->loc message)))
                    (format "%d\t%s\t%s" (compilation--message->type message)
                            (compilation--loc->line loc)
                            (caar (compilation--loc->file-struct loc))))
                "none")
              found))
      (forward-line 1)))
  (with-temp-file (getenv "AS3EMBED_OUT")
    (insert (mapconcat #'identity (nreverse found) "\n") "\n")))
