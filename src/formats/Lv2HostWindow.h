#pragma once

#include <optional>

// The window a host embeds the editor in, as the windowing system has it: the host sizes it
// to the room it gives the editor, whether or not it tells the editor.
namespace cdv::lv2
{
struct WindowSize
{
    int width;
    int height;
};

// The window's size in the windowing system's pixels; empty when it cannot be read (the window
// is gone, or the platform has no such windows).
std::optional<WindowSize> hostWindowSize(void* window);
} // namespace cdv::lv2
