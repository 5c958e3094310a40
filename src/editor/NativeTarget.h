#pragma once

// What the build runs on natively, as the editor's footer states it: the operating system and
// processor the compiler targeted (each slice of a universal binary states its own).
namespace cdvui
{

#if defined(__APPLE__) && (defined(__aarch64__) || defined(__arm64__))
#define CDVUI_NATIVE_TARGET "APPLE SILICON"
#else
#if defined(__APPLE__)
#define CDVUI_TARGET_OS "MACOS"
#elif defined(_WIN32)
#define CDVUI_TARGET_OS "WINDOWS"
#elif defined(__linux__)
#define CDVUI_TARGET_OS "LINUX"
#elif defined(__FreeBSD__)
#define CDVUI_TARGET_OS "FREEBSD"
#else
#define CDVUI_TARGET_OS "UNKNOWN OS"
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define CDVUI_TARGET_CPU "X86-64"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define CDVUI_TARGET_CPU "ARM64"
#elif defined(__i386__) || defined(_M_IX86)
#define CDVUI_TARGET_CPU "X86"
#elif defined(__arm__) || defined(_M_ARM)
#define CDVUI_TARGET_CPU "ARM"
#elif defined(__riscv)
#define CDVUI_TARGET_CPU "RISC-V"
#elif defined(__powerpc64__)
#define CDVUI_TARGET_CPU "PPC64"
#else
#define CDVUI_TARGET_CPU "UNKNOWN CPU"
#endif
#define CDVUI_NATIVE_TARGET CDVUI_TARGET_OS " " CDVUI_TARGET_CPU
#endif

// For example "APPLE SILICON NATIVE" or "LINUX X86-64 NATIVE".
inline constexpr const char* kNativeTarget = CDVUI_NATIVE_TARGET " NATIVE";

#undef CDVUI_NATIVE_TARGET
#undef CDVUI_TARGET_OS
#undef CDVUI_TARGET_CPU

} // namespace cdvui
