#pragma once

#include <juce_graphics/juce_graphics.h>

// The one colour set of the editor and the renderer's plots, so a plot reads like the panel.
namespace cdvui::Col
{
// Text.
inline const juce::Colour text{0xffdde1e7};
inline const juce::Colour textDim{0xff7f8794};
// Clean-up panel, the AUTO button and the control highlights; the plots' clean-up.
inline const juce::Colour cyan{0xff22e3ff};
// Enhance panel: studio quality, aggression and their meters; the plots' gain reduction.
inline const juce::Colour violet{0xff8f5cff};
// Spatial panel, output gain and the level meters; the plots' output.
inline const juce::Colour green{0xff1fe39a};
// The master bypass switch; a bypassed render's mark.
inline const juce::Colour amber{0xffffb547};

// The editor's surfaces: meter and knob wells, raised faces, outlines, metal and caps.
inline const juce::Colour well{0xff090a0c};
inline const juce::Colour raised{0xff1d2026};
inline const juce::Colour outline{0xff2e323a};
inline const juce::Colour metalLight{0xff5b616b};
inline const juce::Colour metalDark{0xff23262c};
inline const juce::Colour capLight{0xff3a3d42};
inline const juce::Colour capDark{0xff0c0d10};
inline const juce::Colour tick{0xff575b61};
inline const juce::Colour menu{0xff15171b};
inline const juce::Colour panelBottom{0xff131519}; // a panel's face, below the raised top
inline const juce::Colour buttonRim{0xff5e6167};   // a button's outline while off
inline const juce::Colour switchOff{0xff474a4f};   // a switch's lamp while off
inline const juce::Colour thumbRim{0xff80858d};    // a fader thumb's edge
inline const juce::Colour titleBottom{0xff898e95}; // the product name's gradient, at its foot

// The plots' page: background and its glow, panels, grid; the input's trace and the
// harmonics.
inline const juce::Colour plotBackground{0xff0c0e11};
inline const juce::Colour plotGlow{0xff151922};
inline const juce::Colour plotPanelTop{0xff1a1d23};
inline const juce::Colour plotPanelBottom{0xff121418};
inline const juce::Colour gridMajor{0xff2a2e36};
inline const juce::Colour gridMinor{0xff1c1f25};
inline const juce::Colour input{0xff9aa6ba};
inline const juce::Colour harmonics{0xffd58cff};
} // namespace cdvui::Col
