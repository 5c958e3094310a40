#pragma once

#include "ComparisonSheet.h"

#include <juce_graphics/juce_graphics.h>

// Where everything on the comparison sheet lies: the margins, the header and summary bands
// and the grid of cards with the plots inside each.
namespace cdvrender::sheet
{

constexpr float kMarginX = 36.0f;
constexpr float kMarginY = 28.0f;
constexpr float kHeaderHeight = 92.0f;
constexpr float kSummaryHeight = 184.0f;
constexpr float kGap = 16.0f;
constexpr float kDryColumnWidth = 330.0f;

// Inside a card, from the top.
constexpr float kCardPadX = 18.0f;
constexpr float kCardPadTop = 14.0f;
constexpr float kCardTitleHeight = 26.0f;
constexpr float kCardFiguresHeight = 42.0f;
constexpr float kAxisLabelWidth = 44.0f;
constexpr float kSubTitleHeight = 24.0f;
constexpr float kToneHeight = 96.0f;
constexpr float kLabelLineHeight = 20.0f;
constexpr float kLevelHeight = 92.0f;
constexpr float kStripHeight = 24.0f;

// The level plot's range, the same on every card.
constexpr float kLevelTopDb = 0.0f;
constexpr float kLevelBottomDb = -96.0f;

struct CardLayout
{
    juce::Rectangle<float> card;
    juce::Rectangle<float> title;
    juce::Rectangle<float> figures;
    juce::Rectangle<float> tone;
    juce::Rectangle<float> levels;
    juce::Rectangle<float> strip;
};

// The card of entry `index` and the areas inside it.
CardLayout cardLayout(int index);

} // namespace cdvrender::sheet
