#pragma once
// "顶替": left on the clipboard after every read and every copy that copied
// nothing, so that the message does not stay there and, where the platform
// cannot tell whether a copy changed the clipboard, a copy gesture that copies
// nothing reads a text that is not a command.
void WritePlaceholder();
