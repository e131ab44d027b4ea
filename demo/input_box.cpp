/*
 * Runs a hand-drawn child window whose text grows and shrinks at its end. The window procedure
 * turns keys and clicks into changes of the draft and flags in the ChatState it shares with the
 * parent, and tells the parent through synchronous messages. Changes to the picture go through a
 * short timer, so a burst of characters costs string appends and one later paint. The window keeps
 * the address of the ChatState, which must therefore outlive it.
 */
#include "input_box.h"

#include "bubble_layout.h"
#include "chat_log.h"
#include "clipboard_copy.h"
#include "decoy_call.h"
#include "text_convert.h"

static constexpr UINT_PTR RepaintTimer = 1;
static constexpr UINT RepaintMilliseconds = 15;
// Only the end of a long draft is shown; enough to fill the box.
static constexpr size_t ShownTail = 400;

static ChatState& chatOf(HWND box) { return *reinterpret_cast<ChatState*>(GetWindowLongPtrW(box, GWLP_USERDATA)); }

// SetTimer with an id that is already running restarts that timer, so calls in quick succession
// end in one WM_TIMER after the last of them.
static void scheduleRepaint(HWND box) { SetTimer(box, RepaintTimer, RepaintMilliseconds, nullptr); }

static void removeLastCharacter(std::wstring& draft) {
    if (draft.empty()) return;
    // A character outside the BMP takes two UTF-16 units; removing one would leave half a pair.
    // "ab" plus an emoji has size 4 and shrinks to 2.
    const bool pair = draft.size() >= 2 && IS_LOW_SURROGATE(draft.back()) && IS_HIGH_SURROGATE(draft[draft.size() - 2]);
    draft.resize(draft.size() - (pair ? 2 : 1));
}

// Drop-keys mode: every second filling of the emptied box loses its third
// typed character, as a busy client now and then loses a key.
static bool dropsThisCharacter(ChatState& chat, wchar_t unit) {
    // An empty draft starts a new filling, whether it was sent, deleted or backspaced away. When
    // fillings is even, "hello" is stored as "helo".
    if (chat.draft.empty()) {
        ++chat.fillings;
        chat.filled = 0;
    }
    // Counts typed units, not the draft's length: Backspace does not lower it, so a filling loses
    // at most one character.
    ++chat.filled;
    const bool surrogate = IS_HIGH_SURROGATE(unit) || IS_LOW_SURROGATE(unit);
    return chat.modes.dropKeys && chat.fillings % 2 == 0 && chat.filled == 3 && !surrogate;
}

static void removeSelectedDraft(HWND box, ChatState& chat) {
    chat.draft.clear();
    // If the flag stayed set, each further character would erase the one before it.
    chat.draftSelected = false;
    scheduleRepaint(box);
}

static void paintInputBox(HWND box, const ChatState& chat) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(box, &paint);
    RECT client;
    GetClientRect(box, &client);
    // Drawn off screen and copied in one step, so a repaint does not flicker.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
    HBRUSH selection = CreateSolidBrush(RGB(0xB4, 0xD5, 0xFE));
    FillRect(memory, &client, chat.draftSelected ? selection : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteObject(selection);
    HGDIOBJ previousFont = SelectObject(memory, chat.font);
    SetBkMode(memory, TRANSPARENT);

    // With 1000 units, start is 600; if that falls on the second half of a pair, the next line
    // skips it.
    size_t start = chat.draft.size() > ShownTail ? chat.draft.size() - ShownTail : 0;
    if (start > 0 && IS_LOW_SURROGATE(chat.draft[start])) ++start;
    std::wstring shown = chat.draft.substr(start);
    const bool focused = GetFocus() == box;
    if (focused) shown += L'|';  // a plain caret at the end, where typing goes
    constexpr UINT format = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;
    RECT text{6, 4, client.right - 6, client.bottom - 4};
    // With focus the caret has already made the string non-empty, so the hint appears in an empty
    // box without focus.
    if (shown.empty()) {
        SetTextColor(memory, RGB(0xA0, 0xA0, 0xA0));
        DrawTextW(memory, L"\x5728\x6B64\x8F93\x5165\x2026", -1, &text, format);  // "type here..."
    } else {
        // Keep the last lines in view: draw from above the box when the text is taller.
        RECT measured = text;
        DrawTextW(memory, shown.c_str(), static_cast<int>(shown.size()), &measured, format | DT_CALCRECT);
        // Text 100 high in a room of 60 overflows by 40: top moves from 4 to -36 and bottom
        // becomes 64, the room's lower edge. Unless bottom is set again after the shift, DrawTextW
        // clips the last lines.
        const int overflow = (measured.bottom - measured.top) - (text.bottom - text.top);
        if (overflow > 0) OffsetRect(&text, 0, -overflow);
        text.bottom = text.top + (measured.bottom - measured.top);
        SetTextColor(memory, RGB(0x20, 0x20, 0x20));
        DrawTextW(memory, shown.c_str(), static_cast<int>(shown.size()), &text, format);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while selected into a DC, so the previous objects go back first.
    // The font belongs to the ChatState and is kept.
    SelectObject(memory, previousFont);
    SelectObject(memory, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(box, &paint);
}

static LRESULT CALLBACK inputBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(box, message, wParam, lParam);
    }
    // Until WM_NCCREATE has stored the pointer, chatOf would dereference null.
    if (GetWindowLongPtrW(box, GWLP_USERDATA) == 0) return DefWindowProcW(box, message, wParam, lParam);
    ChatState& chat = chatOf(box);
    HWND parent = GetParent(box);
    switch (message) {
        case WM_MOUSEACTIVATE:
            // The decoy keeps the foreground that it takes at a click here.
            if (chat.modes.callDecoy && findDecoy() != nullptr) return MA_NOACTIVATE;
            return DefWindowProcW(box, message, wParam, lParam);
        case WM_MOUSEMOVE:
            // Called already when the pointer arrives, so that the decoy has
            // the foreground by the time the click is done.
            if (chat.modes.callDecoy) {
                if (HWND decoy = findDecoy()) PostMessageW(decoy, DecoyCalled, 0, 0);
            }
            return 0;
        case WM_LBUTTONDOWN:
            if (chat.modes.callDecoy) {
                if (HWND decoy = findDecoy()) {
                    // With a decoy running the box does not take the focus, but the parent still
                    // hears of the click.
                    PostMessageW(decoy, DecoyCalled, 0, 0);
                    SendMessageW(parent, InputClicked, 0, 0);
                    return 0;
                }
            }
            SetFocus(box);
            SendMessageW(parent, InputClicked, 0, 0);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            scheduleRepaint(box);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // TranslateMessage also queues a '\r' character for this key. The flag lets
                // WM_CHAR swallow it, while a '\r' without an Enter key before it is stored as
                // text.
                chat.enterPressed = true;
                SendMessageW(parent, InputSendRequested, 0, 0);
            } else if (GetKeyState(VK_CONTROL) & 0x8000) {
                if (wParam == 'A') {
                    chat.draftSelected = !chat.draft.empty();
                    scheduleRepaint(box);
                } else if (wParam == 'C' && chat.draftSelected) {
                    const bool copied = putOnClipboard(box, chat.draft);
                    logEvent(chat.log, copied ? "box-copy" : "box-copy-failed", toUtf8(chat.draft));
                }
            } else if (wParam == VK_DELETE && chat.draftSelected) {
                removeSelectedDraft(box, chat);
            } else if (wParam == VK_END || wParam == VK_HOME || wParam == VK_LEFT || wParam == VK_RIGHT) {
                chat.draftSelected = false;  // the caret moves; the text stays
                scheduleRepaint(box);
            } else if (wParam == VK_PACKET && !chat.typingNoticed) {
                // Noticed at the key itself: its message time is when it was typed.
                chat.typingNoticed = true;
                SendMessageW(parent, InputTypingStarted, 0, 0);
            }
            return 0;
        case WM_CHAR: {
            const auto unit = static_cast<wchar_t>(wParam);
            if (unit == L'\r' && chat.enterPressed) {  // the character of the Enter just handled
                chat.enterPressed = false;
                return 0;
            }
            // Ctrl+A also arrives as character 1, which would otherwise replace the draft just
            // selected.
            if (GetKeyState(VK_CONTROL) & 0x8000) return 0;  // a shortcut, not text
            if (unit == L'\b') {
                if (chat.draftSelected) removeSelectedDraft(box, chat);
                else removeLastCharacter(chat.draft);
            } else {
                // Typing replaces the selection. This must precede dropsThisCharacter, which takes
                // the emptied draft as a new filling.
                if (chat.draftSelected) removeSelectedDraft(box, chat);
                if (dropsThisCharacter(chat, unit)) {
                    logEvent(chat.log, "dropped-char", toUtf8(std::wstring(1, unit)));
                    return 0;
                }
                // Keys other than VK_PACKET are noticed here, after the drop test; the flag keeps
                // it to one notice until takeInputText clears it.
                if (!chat.typingNoticed) {
                    chat.typingNoticed = true;
                    SendMessageW(parent, InputTypingStarted, 0, 0);
                }
                chat.draft += unit;
            }
            scheduleRepaint(box);
            return 0;
        }
        case WM_TIMER:
            if (wParam == RepaintTimer) {
                // A timer repeats until killed; this makes it fire once per scheduled repaint.
                KillTimer(box, RepaintTimer);
                InvalidateRect(box, nullptr, FALSE);
            }
            return 0;
        case WM_ERASEBKGND:
            // Claims the background is erased; paintInputBox fills the whole client area itself.
            return 1;
        case WM_PAINT:
            paintInputBox(box, chat);
            return 0;
        default:
            return DefWindowProcW(box, message, wParam, lParam);
    }
}

HWND createInputBox(HWND parent, ChatState& chat) {
    WNDCLASSEXW boxClass{};
    boxClass.cbSize = sizeof boxClass;
    boxClass.lpfnWndProc = inputBoxProc;
    boxClass.hInstance = GetModuleHandleW(nullptr);
    boxClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513));  // IDC_IBEAM
    boxClass.lpszClassName = L"TessuvoDemoInputBox";
    // A class name registers once per process, so a second call returns nullptr.
    if (RegisterClassExW(&boxClass) == 0) return nullptr;
    const RECT& r = InputBoxRect;
    return CreateWindowExW(0, boxClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, boxClass.hInstance, &chat);
}

std::wstring takeInputText(HWND box, ChatState& chat) {
    std::wstring text;
    // Swapping with an empty string hands over the text and empties the draft without copying it.
    text.swap(chat.draft);
    chat.typingNoticed = false;
    chat.draftSelected = false;
    scheduleRepaint(box);
    return text;
}
