/*
 * Shows a chat in two subclassed RichEdit controls, a read-only history and an input box. Messages
 * reach the history by two paths, both ending in appendMessage: a timer tick runs takeIncoming on
 * the inbox, and a sending Enter goes through inputProc to sendDraft. The window procedures share
 * one RichEditChat through theChat, on the thread that runs the message loop. openRichEditChat
 * must set that pointer before it creates the controls, and measure the line height before the
 * first tick.
 */
#include "richedit_chat.h"

#include <richedit.h>

#include <cstdio>

#include "chat_font.h"
#include "chat_log.h"
#include "clipboard_copy.h"
#include "inbox.h"
#include "text_convert.h"

static constexpr UINT_PTR InboxTimer = 1;
static constexpr UINT InboxPollMilliseconds = 20;
// Empty history above the first message, so that the view is always
// scrolled to its end and the newest message always sits at the same place.
static constexpr int HistoryPadding = 40;
// Also the right indent of an incoming message, so both sides leave the same width free: 1200 / 15
// = 80 pixels at 96 dpi.
static constexpr int SentSideIndent = 1200;  // twips kept free left of a sent message
static constexpr int LipPixels = 8;
// An inch is 1440 twips, so a pixel at 96 dpi is 15 and the lip 120. appendMessage indents by this
// much and paintLips fills the same strip in pixels; the two must stay equal.
static constexpr int LipTwips = LipPixels * 15;  // at 96 dpi

// Points at the caller's object, which must outlive both controls: viewProc and inputProc
// dereference it without a null test.
static RichEditChat* theChat = nullptr;  // subclassed controls get no context of their own

// Seven characters and the terminator fill the buffer exactly; RGB(0xFF, 0xF0, 0xC0) gives
// "#FFF0C0".
static std::string colourText(COLORREF colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

static LONG textLength(HWND control) {
    // Counts UTF-16 units (code page 1200) with a paragraph mark as one, so the result can serve
    // as a character position in EM_SETSEL.
    GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<LONG>(SendMessageW(control, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

// Reads the half-open range [from, to); an empty or reversed range gives an empty text.
static std::wstring textRange(HWND control, LONG from, LONG to) {
    if (to <= from) return {};
    // One unit more than the range, for the terminator the control writes; the resize below cuts
    // it off again.
    std::wstring text(static_cast<size_t>(to - from) + 1, L'\0');
    TEXTRANGEW range{{from, to}, text.data()};
    const LRESULT copied = SendMessageW(control, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

// Every line break of a message becomes a paragraph mark, as the control keeps it.
static std::wstring asParagraphs(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the first half of a "\r\n" so that the pair gives one mark: "a\r\nb" becomes
        // "a\rb". A carriage return on its own is kept.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        out += text[i] == L'\n' ? L'\r' : text[i];
    }
    return out;
}

static void scrollToEnd(HWND view) {
    // Drops the selection that appendMessage needed for formatting, so the new message is not left
    // highlighted.
    SendMessageW(view, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(view, WM_VSCROLL, SB_BOTTOM, 0);
}

// Appends the message as paragraphs of its own, each line with the message's
// background: incoming on the left, sent on the right.
static void appendMessage(RichEditChat& chat, const std::wstring& text, bool incoming) {
    HWND view = chat.view;
    const LONG start = textLength(view);
    SendMessageW(view, EM_SETSEL, start, start);
    // The leading mark ends the paragraph that was last until now, so the message begins at start
    // + 1. With 40 characters of history and a message of two, start is 40, end is 43 and the
    // message is [41, 43).
    const std::wstring inserted = L"\r" + asParagraphs(text);
    // The read-only style stops the user's typing but not this message. FALSE keeps the insertion
    // out of the undo history.
    SendMessageW(view, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(inserted.c_str()));
    const LONG end = textLength(view);
    // The leading mark stays outside the selection: it belongs to the previous paragraph, which
    // would otherwise take on this message's alignment and indents.
    SendMessageW(view, EM_SETSEL, start + 1, end);

    CHARFORMAT2W character{};
    character.cbSize = sizeof character;
    character.dwMask = CFM_BACKCOLOR | CFM_COLOR;
    character.crBackColor = incoming ? RichIncomingColour : RichSentColour;
    character.crTextColor = RGB(0x20, 0x20, 0x20);
    SendMessageW(view, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&character));
    PARAFORMAT2 paragraph{};
    paragraph.cbSize = sizeof paragraph;
    paragraph.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT;
    paragraph.wAlignment = incoming ? PFA_LEFT : PFA_RIGHT;
    paragraph.dxStartIndent = incoming ? LipTwips : SentSideIndent;
    paragraph.dxRightIndent = incoming ? SentSideIndent : 0;
    SendMessageW(view, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    // Stored positions stay valid because text is only ever added at the end of the history.
    // Inserting or deleting further up would shift them and misplace the lips.
    if (incoming) chat.incoming.push_back(CHARRANGE{start + 1, end});
    scrollToEnd(view);
}

// The bubble's blank lip left of every line of each incoming message, which
// the control leaves unpainted; the probe looks at the newest one's bottom.
static void paintLips(const RichEditChat& chat) {
    RECT client;
    GetClientRect(chat.view, &client);
    // A plain device context, not BeginPaint: the control has already handled the paint message
    // and validated its update region.
    HDC dc = GetDC(chat.view);
    HBRUSH brush = CreateSolidBrush(RichIncomingColour);
    // Newest first, so the loop can stop at the first message that lies wholly above the view,
    // however long the history is.
    for (auto range = chat.incoming.rbegin(); range != chat.incoming.rend(); ++range) {
        POINTL first{}, last{};
        SendMessageW(chat.view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), range->cpMin);
        SendMessageW(chat.view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), range->cpMax);
        if (last.y + chat.lineHeight < 0) break;  // this one and every older one are scrolled off
        // last.y is the top of the last line, hence the added line height. With first at (10, 30),
        // last.y 62 and a line height of 16, the lip is (2, 30, 10, 78).
        const RECT lip{first.x - LipPixels, first.y, first.x, last.y + chat.lineHeight};
        FillRect(dc, &lip, brush);
    }
    DeleteObject(brush);
    ReleaseDC(chat.view, dc);
}

static void takeIncoming(RichEditChat& chat) {
    for (const std::string& message : takeInboxMessages(chat.inboxDirectory)) {
        const std::wstring text = fromUtf8(message);
        // Taken before the insertion, so that the difference below is the number of display lines
        // the message added, wrapped ones included: 42 before and 44 after logs 2.
        const LONG linesBefore = static_cast<LONG>(SendMessageW(chat.view, EM_GETLINECOUNT, 0, 0));
        appendMessage(chat, text, true);
        // Paints at once instead of waiting for the message loop, so the message has been drawn by
        // the time "appear" is logged.
        UpdateWindow(chat.view);
        logMessage(chat.log, Bubble{text, true});
        logEvent(chat.log, "appear", message);
        const LONG lines = static_cast<LONG>(SendMessageW(chat.view, EM_GETLINECOUNT, 0, 0)) - linesBefore;
        logEvent(chat.log, "lines", std::to_string(lines));
    }
}

// The selection as the clipboard gets it: paragraph marks inside as line
// breaks, and the last one kept only in paragraph-mark mode.
static void copySelection(RichEditChat& chat) {
    CHARRANGE selection{};
    SendMessageW(chat.view, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    std::wstring text = textRange(chat.view, selection.cpMin, selection.cpMax);
    // Tested before the mark is removed, so a selection of just one paragraph mark still counts as
    // a copy.
    if (text.empty()) {
        logInputEvent(chat.log, "copy-nothing", "");
        return;
    }
    const bool endsWithMark = text.back() == L'\r';
    // Removes one mark at most; further ones before it are blank lines of the selection and become
    // line breaks.
    if (endsWithMark) text.pop_back();
    std::wstring copied;
    for (const wchar_t c : text) copied += c == L'\r' ? std::wstring(L"\r\n") : std::wstring(1, c);
    // Added whether or not the selection reached the mark. "a\rb\r" and "a\rb" both give
    // "a\r\nb\r" in this mode, and "a\r\nb" without it.
    if (chat.modes.paragraphMark) copied += L'\r';
    const bool placed = putOnClipboard(chat.view, copied);
    logInputEvent(chat.log, placed ? "copy" : "copy-failed", toUtf8(copied));
}

static LRESULT CALLBACK viewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    RichEditChat& chat = *theChat;
    switch (message) {
        case WM_PAINT: {
            // The control paints first, as its own painting would cover the lips.
            const LRESULT painted = CallWindowProcW(chat.viewProc, view, message, wParam, lParam);
            paintLips(chat);
            return painted;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Mouse positions are relative to the view, so its origin is added to get window
            // coordinates: a click at (10, 5) logs "10,45".
            logInputEvent(chat.log, "click",
                          std::to_string(static_cast<short>(LOWORD(lParam)) + RichViewRect.left) + "," +
                              std::to_string(static_cast<short>(HIWORD(lParam)) + RichViewRect.top));
            break;
        case WM_KEYDOWN:
            if (wParam == 'C' && (GetKeyState(VK_CONTROL) & 0x8000)) {
                copySelection(chat);
                // Kept from the control, whose own copy would replace the text just placed on the
                // clipboard.
                return 0;
            }
            break;
        case WM_COPY:
            copySelection(chat);
            return 0;
        default:
            break;
    }
    return CallWindowProcW(chat.viewProc, view, message, wParam, lParam);
}

// What the input box holds, its paragraph marks as line breaks.
static std::wstring draftText(HWND input) {
    std::wstring text = textRange(input, 0, textLength(input));
    for (wchar_t& c : text) {
        if (c == L'\r') c = L'\n';
    }
    return text;
}

// Takes the draft before clearing the box. The typing flag is reset even for an empty draft, so
// the next character logs "typing" again.
static void sendDraft(RichEditChat& chat) {
    const std::wstring text = draftText(chat.input);
    chat.typingNoticed = false;
    // Like a chat client, an empty box sends nothing.
    if (text.empty()) return;
    SetWindowTextW(chat.input, L"");
    appendMessage(chat, text, false);
    UpdateWindow(chat.view);
    logMessage(chat.log, Bubble{text, false});
    logInputEvent(chat.log, "send", toUtf8(text));
}

// GetKeyState gives the state as of the message being handled, not the key's position at this
// instant; the high bit means down.
static bool held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// One Enter comes as two messages, WM_KEYDOWN and then the WM_CHAR that TranslateMessage makes of
// it. The first decides on sending, the second on breaking the line, so the conditions in both
// must be changed together.
static LRESULT CALLBACK inputProc(HWND input, UINT message, WPARAM wParam, LPARAM lParam) {
    RichEditChat& chat = *theChat;
    switch (message) {
        case WM_LBUTTONDOWN:
            logInputEvent(chat.log, "input-click", "");
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // By default Enter sends with neither Ctrl nor Shift down. With ctrlEnterSends,
                // Ctrl alone decides and Shift is ignored.
                const bool sends = chat.modes.ctrlEnterSends ? held(VK_CONTROL) : !held(VK_CONTROL) && !held(VK_SHIFT);
                if (sends) {
                    sendDraft(chat);
                    return 0;
                }
                if (held(VK_CONTROL)) return 0;  // no line break on a chord that neither sends nor breaks
                logInputEvent(chat.log, "line-break", "");
                // The control breaks the line on the carriage return that follows.
            }
            break;
        case WM_CHAR:
            // A line feed (typed as such, or Ctrl+Enter's character) never
            // reaches the text; a carriage return only after a breaking Enter.
            if (wParam == L'\n') return 0;
            if (wParam == L'\r') {
                // The carriage return of a sending Enter still arrives after sendDraft has emptied
                // the box; letting it through would start the next draft with a blank line.
                const bool breaks = chat.modes.ctrlEnterSends ? !held(VK_CONTROL) : held(VK_SHIFT);
                if (!breaks) return 0;
            }
            // Logs once per draft, at the first character let through; sendDraft arms it again.
            if (!chat.typingNoticed) {
                chat.typingNoticed = true;
                logInputEvent(chat.log, "typing", "");
            }
            break;
        default:
            break;
    }
    return CallWindowProcW(chat.inputProc, input, message, wParam, lParam);
}

static void setDefaultFormat(HWND control, const wchar_t* face) {
    CHARFORMAT2W character{};
    character.cbSize = sizeof character;
    character.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET;
    character.yHeight = 12 * 20;  // 12 pt
    character.bCharSet = DEFAULT_CHARSET;
    // Cuts a longer name to LF_FACESIZE - 1 characters and terminates it.
    lstrcpynW(character.szFaceName, face, LF_FACESIZE);
    // SCF_ALL covers the text already there, SCF_DEFAULT what is inserted later.
    SendMessageW(control, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&character));
    SendMessageW(control, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&character));
}

static HWND createControls(HINSTANCE instance, RichEditChat& chat) {
    chat.view = CreateWindowExW(0, MSFTEDIT_CLASS, L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
                                RichViewRect.left, RichViewRect.top, RichViewRect.right - RichViewRect.left,
                                RichViewRect.bottom - RichViewRect.top, chat.window, nullptr, instance, nullptr);
    chat.input = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                                 RichInputRect.left, RichInputRect.top, RichInputRect.right - RichInputRect.left,
                                 RichInputRect.bottom - RichInputRect.top, chat.window, nullptr, instance, nullptr);
    if (chat.view == nullptr || chat.input == nullptr) return nullptr;
    const wchar_t* face = chatFontFace();
    setDefaultFormat(chat.view, face);
    setDefaultFormat(chat.input, face);
    SendMessageW(chat.view, EM_SETBKGNDCOLOR, 0, RichBackgroundColour);
    // The strip left of the text where a click selects lines (a triple click there, everything).
    SendMessageW(chat.view, EM_SETOPTIONS, ECOOP_OR, ECO_SELECTIONBAR);
    // Raises the control's default limit of about 32,000 characters, which would cut a long draft
    // short.
    SendMessageW(chat.input, EM_EXLIMITTEXT, 0, 16 * 1024 * 1024);
    // The replaced procedure is kept because viewProc hands it the messages it does not handle
    // itself; without it the control would neither paint nor scroll. The same holds for the input
    // box below.
    chat.viewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(chat.view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(viewProc)));
    chat.inputProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(chat.input, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(inputProc)));
    return chat.view;
}

// The blank lower-left corner of the newest message's last line: measured on
// a first message of the history, at the left end of its line's bottom row.
static POINT measureProbe(RichEditChat& chat) {
    // 40 marks make 41 empty paragraphs, and appendMessage opens one more for the message, so a
    // blank line lies directly above it.
    std::wstring padding(HistoryPadding, L'\r');
    SendMessageW(chat.view, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(padding.c_str()));
    appendMessage(chat, L"\x6B22\x8FCE", true);  // "welcome"
    UpdateWindow(chat.view);
    const LONG lines = static_cast<LONG>(SendMessageW(chat.view, EM_GETLINECOUNT, 0, 0));
    const LONG lastLine = static_cast<LONG>(SendMessageW(chat.view, EM_LINEINDEX, lines - 1, 0));
    const LONG lineAbove = static_cast<LONG>(SendMessageW(chat.view, EM_LINEINDEX, lines - 2, 0));
    POINTL last{}, above{};
    SendMessageW(chat.view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), lastLine);
    SendMessageW(chat.view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&above), lineAbove);
    // The tops of two neighbouring lines differ by one line height, which paintLips uses from now
    // on.
    chat.lineHeight = last.y - above.y;
    // One pixel inside the lip's left edge and two above its bottom, in window coordinates. With
    // last at (9, 430) and a line height of 20, the probe is (2, 488).
    return POINT{RichViewRect.left + last.x - LipPixels + 1, RichViewRect.top + last.y + chat.lineHeight - 2};
}

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == InboxTimer && theChat != nullptr) takeIncoming(*theChat);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT header{0, 0, RichWindowWidth, RichViewRect.top};
            HBRUSH brush = CreateSolidBrush(RGB(0x2B, 0x3A, 0x4A));
            FillRect(dc, &header, brush);
            DeleteObject(brush);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
            // Moves only the title's left margin; the bar has already been filled across the full
            // width.
            header.left = 12;
            DrawTextW(dc, L"RichEdit chat", -1, &header, DT_SINGLELINE | DT_VCENTER);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            KillTimer(window, InboxTimer);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND openRichEditChat(HINSTANCE instance, RichEditChat& chat) {
    // Loading the library registers MSFTEDIT_CLASS, without which createControls fails. It stays
    // loaded for the life of the process.
    if (LoadLibraryW(L"msftedit.dll") == nullptr) return nullptr;
    theChat = &chat;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = CreateSolidBrush(RichBackgroundColour);
    windowClass.lpszClassName = L"TessuvoRichEditChat";
    // Fails when the class name is already registered, so a second call in the same process
    // returns nullptr.
    if (RegisterClassExW(&windowClass) == 0) return nullptr;
    // A popup has no frame, so window and screen coordinates coincide.
    chat.window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Tessuvo RichEdit chat", WS_POPUP, 0,
                                  0, RichWindowWidth, RichWindowHeight, nullptr, nullptr, instance, nullptr);
    if (chat.window == nullptr || createControls(instance, chat) == nullptr) return nullptr;
    ShowWindow(chat.window, SW_SHOW);
    SetForegroundWindow(chat.window);
    UpdateWindow(chat.window);
    // Needs the controls in place and its own message as the newest, so it runs before the timer
    // is started.
    const POINT probe = measureProbe(chat);
    // The centre of the input box, (400, 550).
    const POINT input{(RichInputRect.left + RichInputRect.right) / 2, (RichInputRect.top + RichInputRect.bottom) / 2};
    // Ticks arrive through the message loop, which the caller enters after this returns, so
    // "ready" is logged ahead of the first "appear".
    SetTimer(chat.window, InboxTimer, InboxPollMilliseconds, nullptr);
    logEvent(chat.log, "ready",
             "probe=" + std::to_string(probe.x) + "," + std::to_string(probe.y) + " input=" +
                 std::to_string(input.x) + "," + std::to_string(input.y) + " bubble=" +
                 colourText(RichIncomingColour) + " background=" + colourText(RichBackgroundColour));
    return chat.window;
}
