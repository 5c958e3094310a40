/*
 * Gives tests access to the editor's private state and provides a processor-plus-editor fixture.
 * EditorTestAccess reads fields of a CindervaleAudioProcessorEditor directly. It calls
 * timerCallback in a loop so that meter smoothing advances with no message loop. It resolves
 * parameter IDs to controls through the editor's kParameterControls table and pointers to members.
 * EditorRig owns a processor and the editor that processor creates, and open() replaces that
 * editor. Lookups that fail throw std::out_of_range rather than returning null, so a wrong name
 * fails the test at once.
 */
#pragma once

#include "editor/CindervaleAudioProcessorEditor.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

// Each panel of the editor and the accent its title dot is drawn in, as the screenshots
// expect them.
inline const std::pair<const char*, juce::Colour> kPanelAccents[] = {
    {"cleanPanel", juce::Colour(0xff22e3ff)},
    {"enhancePanel", juce::Colour(0xff8f5cff)},
    {"spatialPanel", juce::Colour(0xff1fe39a)}};

// The editor's test friend: reads its layout and AUTO state and drives its timer by hand
// (the tests run no message loop, so the real timer never fires).
struct EditorTestAccess
{
    using Editor = CindervaleAudioProcessorEditor;

    // Each tick runs one timer step synchronously on the calling thread, so tick(e, 3) advances
    // smoothing exactly three times; a count of zero or less runs nothing.
    static void tick(Editor& e, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
            e.timerCallback();
    }

    static bool autoArmed(const Editor& e) { return e.autoArmed; }
    static float autoTarget(const Editor& e) { return e.autoTarget; }
    static juce::TextButton& autoButton(Editor& e) { return e.autoButton; }
    static juce::ComboBox& presetBox(Editor& e) { return e.presetBox; }
    static const Editor::SmoothedMeters& smoothedMeters(const Editor& e)
    {
        return e.smoothedMeters;
    }
    static float lookAndFeelScale(const Editor& e) { return e.editorLookAndFeel.scale; }

    static const cdvui::Meter& meter(const Editor& e, const std::string& name)
    {
        // The map is rebuilt on every call, and at() throws std::out_of_range for any name other
        // than the five listed, so a misspelt meter name fails loudly instead of reaching a null
        // pointer.
        const std::map<std::string, const cdvui::Meter*> meters = {{"clean", &e.cleanMeter},
                                                                   {"harmonics", &e.harmonicsMeter},
                                                                   {"reduction", &e.reductionMeter},
                                                                   {"input", &e.inputMeter},
                                                                   {"output", &e.outputMeter}};
        return *meters.at(name);
    }

    // The editor's control of a parameter, found by ID through the editor's own table.
    static const Editor::ParameterControl& control(const std::string& id)
    {
        // Linear scan in table order; the first entry whose parameterInfo id equals the requested
        // ID is returned, so with a duplicated id the earlier control wins.
        for (const auto& c : Editor::kParameterControls)
            if (id == cdv::parameterInfo(c.parameter).id)
                return c;
        throw std::out_of_range("no parameter " + id);
    }

    static juce::Slider& slider(Editor& e, const std::string& id)
    {
        const auto& c = control(id);
        // number is a pointer to a Slider member of the editor; a null entry marks a parameter
        // that has no slider, and that case is reported as out_of_range.
        if (c.number == nullptr)
            throw std::out_of_range(id + " has no slider");
        // The member pointer is applied to this editor instance, so the returned slider is e's own
        // live component.
        return e.*c.number;
    }

    static juce::ToggleButton& toggle(Editor& e, const std::string& id)
    {
        const auto& c = control(id);
        if (c.toggle == nullptr)
            throw std::out_of_range(id + " has no switch");
        return e.*c.toggle;
    }

    // Every layout rectangle and the bounds of every child, by member name.
    static std::map<std::string, juce::Rectangle<int>> layout(const Editor& e)
    {
        // Stored layout rectangles and children's getBounds() share the editor's coordinate space,
        // so they can be compared directly; the keys are the names used by kPanelAccents and the
        // layout tests.
        return {
            {"headerArea", e.headerArea},
            {"cleanPanel", e.cleanPanel},
            {"enhancePanel", e.enhancePanel},
            {"spatialPanel", e.spatialPanel},
            {"reverbSection", e.reverbSection},
            {"delaySection", e.delaySection},
            {"ns1TitleArea", e.ns1TitleArea},
            {"qualityTitleArea", e.qualityTitleArea},
            {"attenLabelArea", e.attenLabelArea},
            {"harmLabelArea", e.harmLabelArea},
            {"aggressionTitleArea", e.aggressionTitleArea},
            {"levelerTitleArea", e.levelerTitleArea},
            {"outputTitleArea", e.outputTitleArea},
            {"meterLabelAreas0", e.meterLabelAreas[0]},
            {"meterLabelAreas1", e.meterLabelAreas[1]},
            {"meterLabelAreas2", e.meterLabelAreas[2]},
            {"reverbInfoArea", e.reverbInfoArea},
            {"delayInfoArea", e.delayInfoArea},
            {"presetBox", e.presetBox.getBounds()},
            {"bypassToggle", e.bypassToggle.getBounds()},
            {"ns1Slider", e.ns1Slider.getBounds()},
            {"qualitySlider", e.qualitySlider.getBounds()},
            {"aggressionSlider", e.aggressionSlider.getBounds()},
            {"levelerSlider", e.levelerSlider.getBounds()},
            {"outputSlider", e.outputSlider.getBounds()},
            {"reverbMixSlider", e.reverbMixSlider.getBounds()},
            {"delayMixSlider", e.delayMixSlider.getBounds()},
            {"autoButton", e.autoButton.getBounds()},
            {"reverbToggle", e.reverbToggle.getBounds()},
            {"delayToggle", e.delayToggle.getBounds()},
            {"cleanMeter", e.cleanMeter.getBounds()},
            {"harmonicsMeter", e.harmonicsMeter.getBounds()},
            {"reductionMeter", e.reductionMeter.getBounds()},
            {"inputMeter", e.inputMeter.getBounds()},
            {"outputMeter", e.outputMeter.getBounds()},
        };
    }
};

// A processor with its editor, as a host would hold them.
struct EditorRig
{
    CindervaleAudioProcessor processor;
    std::unique_ptr<CindervaleAudioProcessorEditor> editor;

    EditorRig() { open(); }
    ~EditorRig() { editor.reset(); }

    void open()
    {
        // The old editor is destroyed before the new one is created. Resetting straight to the new
        // pointer would call createEditor while the previous editor still existed.
        editor.reset();
        // If createEditor returned some other editor type, dynamic_cast would yield null and the
        // rig would hold no editor.
        editor.reset(dynamic_cast<CindervaleAudioProcessorEditor*>(processor.createEditor()));
    }

    // Sets a parameter the way a host does: through the normalised, host-notifying setter.
    void setParameter(const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter(id);
        // convertTo0to1 maps the plain value into the parameter's normalised range, so callers
        // pass plain values such as a preset index rather than 0..1 fractions.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    // Reads the atomic plain value the value tree state keeps for the ID, which reflects a
    // preceding setParameter without any timer tick.
    float raw(const char* id) const { return processor.apvts.getRawParameterValue(id)->load(); }
};
