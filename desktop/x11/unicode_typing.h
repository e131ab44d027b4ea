#pragma once
// Typing a text with keys, the way a reply goes in when the chat client does
// not take a paste.
#include <string>

#include "desktop/input.h"

// Types text into the focused window, asking mayGoOn (when not nullptr)
// before every batch; false when it stopped the typing. A failure of the X
// server to take the keys is reported as the other key operations' are.
bool TypeUnicodeText(const WideString& text, const TypingGuard* mayGoOn);
