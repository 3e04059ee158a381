// Warnings for a Windows that gives names in its ANSI code page, not in
// UTF-8 (it ignores the program's manifest): there a picture or a sound whose
// name is not plain ASCII is written into xData.as changed.
#pragma once

// Warns about every picture and sound of the directory `path` whose name is
// not plain ASCII, when the names come in a code page other than UTF-8.
void warn_about_code_page(const char* path);
