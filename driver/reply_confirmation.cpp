#include "reply_confirmation.h"

#include <algorithm>
#include <cstdint>

#include "desktop/console.h"
#include "desktop/screen.h"
#include "desktop/trailing_line_breaks.h"

// How long after Enter the probe is watched, and how often: a client shows a
// sent line within a fraction of a second, and a short dip of the probe's
// colour is enough to tell.
constexpr std::uint64_t watchAfterEnterMilliseconds = 1000;
constexpr std::uint32_t watchStepMilliseconds = 20;

bool ShowsTheBubbleColour(const CalibrationSettings& settings) {
    const std::string colour = GetPixelColorHex(settings.messageCoord.x, settings.messageCoord.y);
    return !IsColourErrorText(colour) && colour == settings.messageCoordColor;
}

void ReplySeen(ResponderState& state) {
    state.unconfirmed.reset();
    state.boxHoldsUnsentReply = false;
    state.enterWarned = false;
}

void WaitTheInterval(const CalibrationSettings& settings, ResponderState& state) {
    const auto interval = static_cast<std::uint32_t>(settings.intervalTime);
    std::uint32_t waited = 0;
    while (state.unconfirmed && waited < interval &&
           GetTickMilliseconds() - state.unconfirmed->enterAtMs < watchAfterEnterMilliseconds) {
        const std::uint32_t step = std::min(watchStepMilliseconds, interval - waited);
        WaitMilliseconds(step);
        waited += step;
        if (!ShowsTheBubbleColour(settings)) ReplySeen(state);
    }
    if (waited < interval || interval == 0) WaitMilliseconds(interval - waited);
}

static std::string WithoutTrailingLineBreaks(std::string text) {
    removeTrailingLineBreaks(text);
    return text;
}

bool SameMessage(const std::string& one, const std::string& other) {
    return WithoutTrailingLineBreaks(one) == WithoutTrailingLineBreaks(other);
}

bool IsOwnLastReply(const std::string& message, const ResponderState& state) {
    return state.lastReplySent && SameMessage(message, *state.lastReplySent);
}
