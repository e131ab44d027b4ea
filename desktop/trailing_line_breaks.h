#pragma once
#include <string>

// Removes the line breaks ("\r\n", "\r", "\n", any number) at the end of a
// copied message: a selection of a whole message may carry its paragraph mark
// or the line break after it, which the message itself does not have.
void removeTrailingLineBreaks(std::string& text);
