/*
 * Draws one bar value with a held peak marker. pushLevel, called once per refresh tick, clamps the
 * value, updates level, peak and hold count, and repaints only when something visible moved. paint
 * layers the well, the gradient bar, the dividers, the peak marker and the outline.
 */
#include "Meter.h"

#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace cdvui
{

Meter::Meter(juce::Colour barColour, bool isVertical, bool growsFromTop)
    : colour(barColour), vertical(isVertical), fromTop(growsFromTop)
{
    setOpaque(true);
}

Meter::~Meter() = default;

void Meter::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Colour dim = colour.darker(0.7f);

    g.fillAll(cdvui::Col::well);

    // The gradients span the whole meter, so the bar's end colour shows how far it reaches.
    if (vertical && fromTop)
    {
        g.setGradientFill(juce::ColourGradient(dim, 0.0f, 0.0f, colour, 0.0f, h, false));
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, w, std::max(level * h, 0.0f)));
    }
    else if (vertical)
    {
        g.setGradientFill(juce::ColourGradient(colour, 0.0f, 0.0f, dim, 0.0f, h, false));
        g.fillRect(juce::Rectangle<float>(0.0f, h - level * h, w, std::max(level * h, 0.0f)));
    }
    else
    {
        g.setGradientFill(juce::ColourGradient(dim, 0.0f, 0.0f, colour, w, 0.0f, false));
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, std::max(level * w, 0.0f), h));
    }

    // Dividers sit at pixels 3, 7, 11 and so on, drawn over the bar in a translucent well colour,
    // which cuts the bar into four-pixel segments.
    g.setColour(cdvui::Col::well.withAlpha(static_cast<juce::uint8>(0xb2)));
    if (vertical && getHeight() >= 4)
    {
        for (int y = 3; y < getHeight(); y += 4)
            g.fillRect(juce::Rectangle<float>(0.0f, static_cast<float>(y), w, 1.0f));
    }
    else if (!vertical && getWidth() >= 4)
    {
        for (int x = 3; x < getWidth(); x += 4)
            g.fillRect(juce::Rectangle<float>(static_cast<float>(x), 0.0f, 1.0f, h));
    }

    // Peaks at or below 0.004 draw no marker, so an empty meter shows none.
    if (peak > 0.004f)
    {
        g.setColour(colour.brighter(0.6f));
        if (vertical)
        {
            // The two-pixel marker is centred on the peak position: peak 0.5 in a 100-pixel meter
            // growing upward fills pixels 49 to 51.
            const float y = fromTop ? h * peak - 1.0f : h - h * peak - 1.0f;
            g.fillRect(juce::Rectangle<float>(0.0f, y, w, 2.0f));
        }
        else
        {
            g.fillRect(juce::Rectangle<float>(w * peak - 1.0f, 0.0f, 2.0f, h));
        }
    }

    g.setColour(cdvui::Col::outline);
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, w, h), 1.0f);
}

void Meter::pushLevel(float value)
{
    const float v = juce::jlimit(0.0f, 1.0f, value);

    // Tiny moves are not worth a repaint, but the bar must come down to exactly empty.
    if (std::abs(v - level) > 0.002f || (v == 0.0f && level != 0.0f))
    {
        level = v;
        if (v > peak)
        {
            peak = v;
            holdTicks = kPeakHoldTicks;
        }
        repaint();
    }

    // The tick that sets a peak also spends one hold tick, so a peak stays 45 ticks in all. Then
    // it falls 0.01 a tick but never below the bar: from 0.8 down to a level of 0.5 takes 30
    // ticks.
    if (holdTicks >= 1)
    {
        --holdTicks;
    }
    else if (peak > level)
    {
        peak = std::max(peak - kPeakFallPerTick, level);
        repaint();
    }
}

} // namespace cdvui
