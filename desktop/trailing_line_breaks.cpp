/*
 * Shortens the text in place; one of only line breaks becomes empty.
 */
#include "trailing_line_breaks.h"

void removeTrailingLineBreaks(std::string& text) {
    const std::string::size_type end = text.find_last_not_of("\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
}
