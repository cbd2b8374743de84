# The headers' comments are plain //, written for a reader of the header; this makes them the
# reference's text as Doxygen reads the headers, and leaves the files as they are.
# The comment at the top of a header, before its includes, tells of the file.
/^#pragma once$/,/^#include\|^namespace\|^class\|^struct/{
    /^#pragma once$/{n;s|^$|/// \\file|}
    s|^$|///|
}
# A comment on a line of its own documents what follows it.
s|^\([[:space:]]*\)//\([^/!]\)|\1///\2|
s|^\([[:space:]]*\)//$|\1///|
# A comment after a member or an enumerator documents that one.
s|\([;,{]\)[[:space:]]*//[[:space:]]|\1 ///< |
