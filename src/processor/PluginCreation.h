#pragma once

class CindervaleAudioProcessor;

// How the next processor a format wrapper makes is to be laid out, and which one it made.
//
// The framework's wrappers create the processor inside their own instantiation calls; a format
// adapter of ours that wraps such a call (a mono LV2 plug-in beside the stereo one) says what it
// wants before the call and picks up the processor after it, on the same thread.
namespace cdv::creation
{
struct Request
{
    int channels = 2; // main input and output channels of the new processor: 1 or 2
    CindervaleAudioProcessor* made = nullptr;
};

// This thread's request; the processor factory reads and fills it.
Request& current();
} // namespace cdv::creation
