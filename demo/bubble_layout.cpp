/*
 * Places, hit-tests and draws the chat's bubbles with GDI. Layout starts at the newest bubble and
 * stacks upwards, measuring each text; painting and hit testing both work from those rectangles,
 * so a click lands on what is drawn while the state stays the same. Nothing is cached, so each
 * call measures afresh. Functions that select chat.font put the previous font back, leaving the
 * caller's device context with its own.
 */
#include "bubble_layout.h"

static constexpr UINT TextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;

// DT_CALCRECT draws nothing: it writes the wrapped size into box. The result depends on the font
// selected into dc, so callers must select chat.font first.
static SIZE measureText(HDC dc, const std::wstring& text) {
    RECT box{0, 0, BubbleTextWidth, 0};
    // An empty bubble still gets one line of height.
    const std::wstring shown = text.empty() ? std::wstring(L" ") : text;
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &box, TextFormat | DT_CALCRECT);
    return {box.right - box.left, box.bottom - box.top};
}

static void fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// In plain view the responder's own messages look like incoming ones.
static bool shownIncoming(const ChatState& chat, const Bubble& bubble) {
    return bubble.incoming || chat.modes.plainView;
}

// With a text 100 wide and 16 high, an incoming newest bubble is 124 by 36 and gets {16, 454, 140,
// 490}; the next older one then ends at 444. The same bubble as a sent one starts at 800 - 16 -
// 124 = 660.
std::vector<RECT> layoutBubbles(HDC dc, const ChatState& chat) {
    const std::vector<Bubble>& bubbles = chat.bubbles;
    std::vector<RECT> rects(bubbles.size(), RECT{0, 0, 0, 0});
    HGDIOBJ previousFont = SelectObject(dc, chat.font);
    int bottom = NewestBubbleBottom;
    for (size_t i = bubbles.size(); i-- > 0;) {
        // A bubble ending at or above the header's lower edge would be hidden, and older ones lie
        // higher still. They keep the zero rectangle, which paintChat skips and PtInRect does not
        // match.
        if (bottom <= HeaderHeight) break;
        const SIZE text = measureText(dc, bubbles[i].text);
        const int width = text.cx + 2 * BubblePaddingX;
        const int height = text.cy + 2 * BubblePaddingY;
        const int left = shownIncoming(chat, bubbles[i]) ? BubbleSideMargin : WindowWidth - BubbleSideMargin - width;
        rects[i] = RECT{left, bottom - height, left + width, bottom};
        bottom -= height + BubbleGap;
    }
    SelectObject(dc, previousFont);
    return rects;
}

// Divides the measured height by the height of one line: 48 over 16 gives 3. An empty text counts
// as one line because measureText measures a space for it, and unreadable metrics give 0 instead
// of a division by zero.
int wrappedLines(HDC dc, const ChatState& chat, const std::wstring& text) {
    HGDIOBJ previousFont = SelectObject(dc, chat.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const LONG height = measureText(dc, text).cy;
    SelectObject(dc, previousFont);
    return metrics.tmHeight > 0 ? static_cast<int>(height / metrics.tmHeight) : 0;
}

int bubbleAt(const std::vector<RECT>& rects, POINT point) {
    for (size_t i = 0; i < rects.size(); ++i) {
        // PtInRect leaves out the right and bottom edges, so a bubble ending at 490 does not
        // contain y = 490.
        if (PtInRect(&rects[i], point)) return static_cast<int>(i);
    }
    return -1;
}

void paintChat(HDC dc, const ChatState& chat) {
    const RECT whole{0, 0, WindowWidth, WindowHeight};
    fill(dc, whole, BackgroundColour);
    HGDIOBJ previousFont = SelectObject(dc, chat.font);

    const std::vector<RECT> rects = layoutBubbles(dc, chat);
    for (size_t i = 0; i < chat.bubbles.size(); ++i) {
        const RECT& rect = rects[i];
        if (rect.right <= rect.left) continue;
        const Bubble& bubble = chat.bubbles[i];
        const bool incoming = shownIncoming(chat, bubble);
        const bool hovered = static_cast<int>(i) == chat.hovered;
        const bool selected = static_cast<int>(i) == chat.selected;
        // In late-copy mode a selection covers the whole bubble, its blank corner too.
        fill(dc, rect, selected && chat.modes.lateCopy ? SelectionColour
                       : incoming                      ? (hovered ? HoverIncomingColour : IncomingColour)
                                                       : (hovered ? HoverSentColour : SentColour));
        // Wrapped at the measured width, so the lines are those that were measured.
        RECT textBox{rect.left + BubblePaddingX, rect.top + BubblePaddingY,
                     rect.left + BubblePaddingX + BubbleTextWidth, rect.bottom - BubblePaddingY};
        // A selection colours the text cells only: the blank corner keeps the bubble colour.
        SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
        // Takes effect in OPAQUE mode only, so setting it for unselected bubbles does no harm.
        SetBkColor(dc, SelectionColour);
        SetTextColor(dc, (selected || !incoming) ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x20, 0x20, 0x20));
        DrawTextW(dc, bubble.text.c_str(), static_cast<int>(bubble.text.size()), &textBox, TextFormat);
    }

    // Header last, so that tall bubbles scroll under it.
    fill(dc, RECT{0, 0, WindowWidth, HeaderHeight}, HeaderColour);
    // A selected last bubble leaves the mode OPAQUE, which would put the selection colour behind
    // the title.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    RECT title{16, 0, WindowWidth - 16, HeaderHeight};
    const wchar_t* caption = chat.title.empty()
                                 ? L"Tessuvo demo chat  \x00B7  \x6F14\x793A\x804A\x5929\x7A97\x53E3"
                                 : chat.title.c_str();
    DrawTextW(dc, caption, -1, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

    fill(dc, RECT{0, MessageAreaBottom, WindowWidth, MessageAreaBottom + 1}, RGB(0xD0, 0xD0, 0xD0));
    fill(dc, RECT{0, MessageAreaBottom + 1, WindowWidth, WindowHeight}, RGB(0xFF, 0xFF, 0xFF));
    // A copy, since InflateRect changes its argument; the frame is drawn one pixel outside the
    // input box, at {11, 511, 789, 589}.
    RECT frame = InputBoxRect;
    InflateRect(&frame, 1, 1);
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    SelectObject(dc, previousFont);
}
