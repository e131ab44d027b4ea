#pragma once
// The soak's simulated desktop: where the chat window, its probe and its input
// box are, the troubles injected into a pass (platform failures, another
// window over a point or taking the focus), their undoing, and the check that
// no input event reached another window.
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/sim_control.h"
#include "soak_traffic.h"

enum InjectionKind {
    failsThroughout,
    failsOnce,
    partialInput,
    invalidPixel,
    clipboardHeld,
    probeCovered,
    inputCovered,
    focusStolen,
    injectionKinds
};
extern const char* const injectionNames[injectionKinds];
// The window checks' troubles: the responder sends whole lines or none, and
// keeps what it did not send for the next pass.
inline bool windowTrouble(InjectionKind kind) { return kind >= probeCovered && kind < injectionKinds; }

static const POINT probe{100, 200};
static const POINT inputPoint{300, 400};
static constexpr std::uintptr_t chatHandle = 0x100;
static constexpr std::uintptr_t otherHandle = 0x200;
static constexpr COLORREF bubbleColour = 0x00F0F0F0;
static constexpr COLORREF backgroundColour = 0x00FFFFFF;

// Injects one trouble, drawn at random, for the coming pass; chatHook is the
// chat window's own SendInput hook, which a focus thief calls on.
InjectionKind inject(Random& r, const std::function<void(const std::vector<INPUT>&)>& chatHook);
// Undoes every injection: the chat window alone, in front, with its own hook.
void clearInjections(const std::function<void(const std::vector<INPUT>&)>& chatHook);
// Every input event reached the chat window.
bool onlyTheChatReached();
