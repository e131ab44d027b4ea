#include "chat_actions.h"

#include "desktop/console.h"
#include "desktop/input.h"

void ClickAt(Coord position, std::uint32_t pauseMilliseconds) {
    MoveMouseTo(position.x, position.y);
    WaitMilliseconds(pauseMilliseconds);
    SimulateMouseClick();
}

void SendChatLine(Coord inputCoord, const std::string& text) {
    // The short pause lets the chat client take the focus before the typing starts.
    ClickAt(inputCoord, 20);
    SendUnicodeText(text);
    SimulateKeyPress(KeyReturn, false);
}
