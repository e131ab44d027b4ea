#include "driver/chat_text_echo.h"

#include <gtest/gtest.h>

TEST(ChatTextEcho, ControlCharactersOfHostileMessagesBecomeVisibleEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x1b]0;owned\x07title", "\\x1b]0;owned\\x07title"},         // OSC: retitles the terminal
        {"\x1b[2J\x1b[Hclear", "\\x1b[2J\\x1b[Hclear"},               // clears the screen
        {"\xc2\x9b" "31mred", "\\u009b31mred"},                       // CSI as U+009B
        {"bare\x1b", "bare\\x1b"},                                    // a lone ESC at the end
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\u0080\\u009f\xc2\xa0"},         // C1 bounds; U+00A0 stays
        {std::string("nul\0cr\rdel\x7f", 11), "nul\\x00cr\\x0ddel\\x7f"},
        {"keeps\nline\tbreaks, 中文 and ÿ", "keeps\nline\tbreaks, 中文 and ÿ"},
        {"lone \xc2 and \x9b bytes", "lone \xc2 and \x9b bytes"},  // not UTF-8 C1: left as they are
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(VisibleControlCharacters(message), shown);
    }
}
