#pragma once

#include "editor/ContentFit.h"
#include "editor/LookAndFeel.h"
#include "editor/Meter.h"
#include "editor/RepaintFallback.h"
#include "engine/ParameterTable.h"
#include "processor/CindervaleAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The plug-in window: controls bound to the parameters, the preset box, the AUTO button for
// the clean-up amount, five meters and the voicing read-outs, all scaled to fit the window.
// It reads the parameters and the meter snapshot; it never touches the engine.
class CindervaleAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit CindervaleAudioProcessorEditor(CindervaleAudioProcessor& p);
    ~CindervaleAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr int kDefaultWidth = cdvui::kInterfaceWidth;
    static constexpr int kDefaultHeight = cdvui::kInterfaceHeight;

private:
    void timerCallback() override;
    void updateAutoButton();
    void onAutoClicked();

    // Lets the editor tests read the layout, the AUTO state and drive the timer by hand.
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    // Declaration order matters: attachments die before the controls, the look-and-feel after.
    CindervaleAudioProcessor& processorRef;
    cdvui::LookAndFeel editorLookAndFeel;

    juce::ComboBox presetBox;
    juce::ToggleButton bypassToggle{"BYPASS"};
    juce::Slider ns1Slider, qualitySlider;
    juce::Slider aggressionSlider, levelerSlider, outputSlider;
    juce::Slider reverbMixSlider, delayMixSlider;
    juce::TextButton autoButton{"AUTO-TARGET"};
    juce::ToggleButton reverbToggle{"SPATIAL REVERB"};
    juce::ToggleButton delayToggle{"TAPE / STEREO DELAY"};

    cdvui::Meter cleanMeter{cdvui::Col::cyan, true, true};
    cdvui::Meter harmonicsMeter{cdvui::Col::violet, true, false};
    cdvui::Meter reductionMeter{cdvui::Col::violet, false, false};
    cdvui::Meter inputMeter{cdvui::Col::green, false, false};
    cdvui::Meter outputMeter{cdvui::Col::green, false, false};

    // Keeps the window redrawing where it gets no vertical blanks (Wine).
    cdvui::RepaintFallback repaintFallback{*this};

    // Shows the controls' tooltips inside the editor (plug-in windows have no other).
    juce::TooltipWindow tooltipWindow{this};

    // Each parameter's control, in the table's order: the member of its kind (the box for the
    // voicing, a switch for a toggle, a slider for a number). The editor does not compile
    // unless every parameter has one.
    struct ParameterControl
    {
        cdv::Parameter parameter;
        juce::ComboBox CindervaleAudioProcessorEditor::*choice = nullptr;
        juce::ToggleButton CindervaleAudioProcessorEditor::*toggle = nullptr;
        juce::Slider CindervaleAudioProcessorEditor::*number = nullptr;
    };
    static const std::array<ParameterControl, cdv::kNumParameters> kParameterControls;
    static constexpr bool controlsFollowTheTable();

    // Binds each control to its parameter, with the attachment of the control's kind.
    struct ControlAttachment
    {
        std::unique_ptr<ComboBoxAttachment> choice;
        std::unique_ptr<ButtonAttachment> toggle;
        std::unique_ptr<SliderAttachment> number;
    };
    std::array<ControlAttachment, cdv::kNumParameters> attachments;

    // The part of the window the interface is drawn in: the window itself at the interface's
    // own proportions, else the largest such rectangle inside it, centred.
    juce::Rectangle<int> contentArea;
    juce::Rectangle<int> headerArea, cleanPanel, enhancePanel, spatialPanel;
    juce::Rectangle<int> reverbSection, delaySection;
    juce::Rectangle<int> ns1TitleArea, qualityTitleArea, attenLabelArea, harmLabelArea;
    juce::Rectangle<int> aggressionTitleArea, levelerTitleArea, outputTitleArea;
    std::array<juce::Rectangle<int>, 3> meterLabelAreas;
    juce::Rectangle<int> reverbInfoArea, delayInfoArea;

    // Each meter's value on its 0..1 scale, smoothed over the refresh ticks.
    struct SmoothedMeters
    {
        float clean = 0.0f;
        float reduction = 0.0f;
        float harmonics = 0.0f;
        float input = 0.0f;
        float output = 0.0f;
    };
    SmoothedMeters smoothedMeters;
    bool autoArmed = false;
    float autoTarget = 0.0f;
    int lastPreset = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CindervaleAudioProcessorEditor)
};
