/*
 * Finds the largest rectangle with the interface's own proportions that fits inside a window,
 * centred in it, so the editor can draw its scaled layout there.
 */
#include "ContentFit.h"

#include <algorithm>

namespace cdvui
{

juce::Rectangle<int> fittedContent(juce::Rectangle<int> window)
{
    constexpr int referenceWidth = kInterfaceWidth;
    constexpr int referenceHeight = kInterfaceHeight;
    const int w = window.getWidth();
    const int h = window.getHeight();
    // Compared in integers so the reference proportions themselves fill the window exactly.
    const bool wider =
        static_cast<long long>(w) * referenceHeight > static_cast<long long>(h) * referenceWidth;
    // A 1200x640 window is wider, since 768000 exceeds 678400, so the content is 1060x640 with
    // 70-pixel margins on the left and right.
    const int fitWidth =
        wider ? std::min(w, juce::roundToInt(double(h) * referenceWidth / referenceHeight)) : w;
    const int fitHeight =
        wider ? h : std::min(h, juce::roundToInt(double(w) * referenceHeight / referenceWidth));
    return window.withSizeKeepingCentre(fitWidth, fitHeight);
}

} // namespace cdvui
