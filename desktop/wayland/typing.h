#pragma once
// Typing a text with keys, the way a reply goes in when the chat client does
// not take a paste.
#include "desktop/input.h"

// Types text into the focused window, asking mayGoOn (when not nullptr)
// before every batch; false when it stopped the typing.
bool TypeUnicodeText(const WideString& text, const TypingGuard* mayGoOn);
