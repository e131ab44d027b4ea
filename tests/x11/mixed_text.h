/*
 * Builds one fixed text and returns it as UTF-8, the same on every call, so a test can send it and
 * compare what arrives with a second call. The text is put together as UTF-32, where one element
 * is one code point, and encoded only at the end.
 */
#pragma once
// The 500-character mixed text of the typing tests and the benchmark: Chinese,
// ASCII (capitals and symbols included), accented Latin capitals and 38 emoji
// outside the Basic Multilingual Plane, interleaved.
#include <string>

// Takes c as a valid code point, unchecked. For example, 0x1F600 takes the last branch and becomes
// F0 9F 98 80.
inline void appendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::string MixedText500() {
    const std::u32string chinese =
        U"自动回复机器人收到你的消息后会根据指令库查找答案并在聊天窗口里输入回复内容请不要移动窗口位置"
        U"这是一个用于测试的长文本其中包含中文字符英文字母数字标点符号以及带重音的拉丁大写字母和表情符号"
        U"每一个字符都必须准确无误地出现在输入框中不能多也不能少顺序也不能改变否则测试就会失败我们重复"
        U"运行二十次来确认结果稳定可靠";
    const std::u32string ascii = U"Hello, World! The quick brown fox jumps over 13 lazy dogs; (a+b)*c = {x|y} ~ #42 @ $5 & 100% \"ok\" 'yes' <tag> [1] ?";
    const std::u32string accented = U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ";
    std::u32string text;
    std::size_t c = 0, a = 0, l = 0;
    int emoji = 0;
    // A full round of six cases adds 5+4+2+5+4+1 = 21 characters, so 23 rounds give 483. The next
    // one stops at 503, as the size is tested only between cases.
    for (int i = 0; text.size() < 500; ++i) {
        switch (i % 6) {
            case 0:
            case 3:
                for (int k = 0; k < 5; ++k) text += chinese[c++ % chinese.size()];
                break;
            case 1:
            case 4:
                for (int k = 0; k < 4; ++k) text += ascii[a++ % ascii.size()];
                break;
            case 2:
                for (int k = 0; k < 2; ++k) text += accented[l++ % accented.size()];
                break;
            default:
                if (emoji < 38) text += static_cast<char32_t>(0x1F600 + 2 * emoji++);
                break;
        }
    }
    // Cuts the overshoot while elements are still whole characters; cutting the UTF-8 could split
    // one.
    text.resize(500);
    std::string utf8;
    for (char32_t ch : text) appendUtf8(utf8, ch);
    return utf8;
}
