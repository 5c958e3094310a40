#pragma once

#include <string>

// Value texts of the parameters and the note-division names of the delay read-outs. Plain
// functions, shared by the parameter layout, the editor and the renderer.
namespace cdv::text
{

// Rounds to the nearest integer, an exact half going to the even neighbour.
long roundHalfEven(float value);

// "On" or "Off": a switch's value text.
std::string switchText(bool on);

// "25 %": the value rounded to a whole percent.
std::string percentText(float value);

// "Neutral", "Bite +N" or "Soft N" around the middle of the aggression range.
std::string biteSoftText(float value);

// "+3.5 dB", "0.0 dB", "-6.0 dB".
std::string decibelText(float value);

// Reads a number from a text after dropping every character but "-0123456789."; 0 when
// nothing can be read.
float numberFromText(const std::string& text);

// Name of the note division nearest to a beat count; on a tie the shorter one wins.
const char* noteDivisionName(float beats);

} // namespace cdv::text
