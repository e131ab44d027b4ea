#pragma once
#include <windows.h>

#include <vector>

#include "chat_state.h"

// Fixed geometry, so that an operator (or a harness) can calibrate once.
constexpr int WindowWidth = 800;
constexpr int WindowHeight = 600;
constexpr int HeaderHeight = 40;
constexpr int MessageAreaBottom = 500;
constexpr int NewestBubbleBottom = 490;
constexpr int BubbleSideMargin = 16;
constexpr int BubbleGap = 10;
constexpr int BubblePaddingX = 12;
constexpr int BubblePaddingY = 10;
constexpr int BubbleTextWidth = 460;
constexpr RECT InputBoxRect{12, 512, 788, 588};
// The blank lower-left corner of the newest bubble when it is an incoming one.
constexpr POINT ProbePoint{BubbleSideMargin + 4, NewestBubbleBottom - 4};
constexpr POINT InputPoint{(InputBoxRect.left + InputBoxRect.right) / 2,
                           (InputBoxRect.top + InputBoxRect.bottom) / 2};

constexpr COLORREF BackgroundColour = RGB(0xF5, 0xF5, 0xF5);
constexpr COLORREF IncomingColour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF SentColour = RGB(0x12, 0x96, 0xDB);
constexpr COLORREF HeaderColour = RGB(0x2B, 0x3A, 0x4A);
constexpr COLORREF SelectionColour = RGB(0x33, 0x99, 0xFF);
constexpr COLORREF HoverIncomingColour = RGB(0xE3, 0xEE, 0xFA);
constexpr COLORREF HoverSentColour = RGB(0x0E, 0x7A, 0xB5);

// One rectangle per bubble, index for index; bubbles scrolled off the top
// get an empty rectangle.
std::vector<RECT> layoutBubbles(HDC dc, const ChatState& chat);
// How many lines the text wraps over in a bubble.
int wrappedLines(HDC dc, const ChatState& chat, const std::wstring& text);
// Index of the bubble under the point, or -1.
int bubbleAt(const std::vector<RECT>& rects, POINT point);
void paintChat(HDC dc, const ChatState& chat);
