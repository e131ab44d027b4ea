#include "input_box.h"

#include "bubble_layout.h"

static LRESULT CALLBACK inputBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(box, GWLP_USERDATA));
    HWND parent = GetParent(box);
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                SendMessageW(parent, InputSendRequested, 0, 0);
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == L'\r') return 0;  // the character of the Enter just handled
            if (GetWindowTextLengthW(box) == 0) SendMessageW(parent, InputTypingStarted, 0, 0);
            if (wParam == L'\n') {
                SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r\n"));
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            SendMessageW(parent, InputClicked, 0, 0);
            break;
        default:
            break;
    }
    return CallWindowProcW(original, box, message, wParam, lParam);
}

HWND createInputBox(HWND parent, HFONT font) {
    const RECT& r = InputBoxRect;
    HWND box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (box == nullptr) return nullptr;
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(box, EM_SETLIMITTEXT, 0, 0);  // replies may be long
    // The original procedure is stored before the new one can be called.
    SetWindowLongPtrW(box, GWLP_USERDATA, GetWindowLongPtrW(box, GWLP_WNDPROC));
    SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(inputBoxProc));
    return box;
}

std::wstring takeInputText(HWND box) {
    const int length = GetWindowTextLengthW(box);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(box, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    SetWindowTextW(box, L"");
    std::wstring plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        plain += text[i];
    }
    return plain;
}
