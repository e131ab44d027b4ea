/*
 * Picks the chat typeface by asking GDI for each candidate in order, and builds the font from the
 * first one installed.
 */
#include "chat_font.h"

// Runs once per matching font; one match is proof enough, so returning 0 ends the enumeration.
static int CALLBACK fontExists(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

const wchar_t* chatFontFace() {
    const wchar_t* faces[] = {L"WenQuanYi Micro Hei", L"Noto Sans CJK SC", L"Microsoft YaHei", L"SimSun"};
    const wchar_t* chosen = L"Tahoma";
    HDC screen = GetDC(nullptr);
    for (const wchar_t* face : faces) {
        LOGFONTW query{};
        query.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
        bool found = false;
        EnumFontFamiliesExW(screen, &query, fontExists, reinterpret_cast<LPARAM>(&found), 0);
        if (found) {
            chosen = face;
            break;
        }
    }
    ReleaseDC(nullptr, screen);
    return chosen;
}

HFONT createChatFont() {
    // The negative height asks for 16 units of character height, not cell height. The caller owns
    // the font.
    return CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, chatFontFace());
}
