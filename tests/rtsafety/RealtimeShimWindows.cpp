// The real-time shim on Windows. There a module's calls into a DLL go through the module's
// import address table, so the shim rewrites that table, in the test program and in every
// plug-in module it loads: each heap, lock and wait function the module imports points to a
// counting wrapper that forwards to the function the table held. The plug-in links the C++
// runtime and the threads library statically, so their allocations reach the C runtime's malloc
// and their locks the system's, both through the table. (An uncontended lock of the threads
// library itself never leaves the module, so it escapes this shim; the Linux one sees it.)
#include "RealtimeShim.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <malloc.h>
#include <psapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
// The thread the shim counts on, or none; the counts are touched by that thread alone. (No
// thread_local: MinGW's emulated TLS allocates on a thread's first use.)
std::atomic<DWORD> armedThread{0};
long allocations = 0;
long frees = 0;
long locks = 0;
const void* recordedLocks[cdvtest::rt::kMaxRecordedLocks];
// Set when a module imports one of these functions from another DLL than the one the shim
// forwards to: the shim would call the wrong function, so it reports itself not live.
bool mismatched = false;

inline bool isArmed()
{
    const DWORD armed = armedThread.load(std::memory_order_relaxed);
    return armed != 0 && armed == GetCurrentThreadId();
}

inline void noteAllocation()
{
    if (isArmed())
        ++allocations;
}

inline void noteFree(const void* p)
{
    if (p != nullptr && isArmed())
        ++frees;
}

inline void noteLock(const void* lock)
{
    if (!isArmed())
        return;
    if (locks < cdvtest::rt::kMaxRecordedLocks)
        recordedLocks[locks] = lock;
    ++locks;
}

// One imported function: its name, its counting wrapper, and the function the first rewritten
// table held, which the wrapper calls.
struct Hook
{
    const char* name;
    void* wrapper;
    void** real;
};

#define CDV_REAL(name) decltype(&::name) real_##name = nullptr

CDV_REAL(malloc);
CDV_REAL(calloc);
CDV_REAL(realloc);
CDV_REAL(free);
CDV_REAL(_aligned_malloc);
CDV_REAL(_aligned_realloc);
CDV_REAL(_aligned_free);
CDV_REAL(HeapAlloc);
CDV_REAL(HeapReAlloc);
CDV_REAL(HeapFree);
CDV_REAL(GlobalAlloc);
CDV_REAL(GlobalFree);
CDV_REAL(LocalAlloc);
CDV_REAL(LocalFree);
CDV_REAL(CoTaskMemAlloc);
CDV_REAL(CoTaskMemFree);
CDV_REAL(EnterCriticalSection);
CDV_REAL(TryEnterCriticalSection);
CDV_REAL(AcquireSRWLockExclusive);
CDV_REAL(AcquireSRWLockShared);
CDV_REAL(TryAcquireSRWLockExclusive);
CDV_REAL(TryAcquireSRWLockShared);
CDV_REAL(SleepConditionVariableCS);
CDV_REAL(SleepConditionVariableSRW);
CDV_REAL(WaitForSingleObject);
CDV_REAL(WaitForSingleObjectEx);
CDV_REAL(WaitForMultipleObjects);
CDV_REAL(WaitForMultipleObjectsEx);
CDV_REAL(Sleep);
CDV_REAL(SleepEx);
void(__cdecl* real__lock)(int) = nullptr; // the C runtime's own locks

// The wrappers: count on the armed thread, then call the real function.
void* __cdecl countedMalloc(size_t size)
{
    noteAllocation();
    return real_malloc(size);
}
void* __cdecl countedCalloc(size_t count, size_t size)
{
    noteAllocation();
    return real_calloc(count, size);
}
void* __cdecl countedRealloc(void* p, size_t size)
{
    noteAllocation();
    return real_realloc(p, size);
}
void __cdecl countedFree(void* p)
{
    noteFree(p);
    real_free(p);
}
void* __cdecl countedAlignedMalloc(size_t size, size_t alignment)
{
    noteAllocation();
    return real__aligned_malloc(size, alignment);
}
void* __cdecl countedAlignedRealloc(void* p, size_t size, size_t alignment)
{
    noteAllocation();
    return real__aligned_realloc(p, size, alignment);
}
void __cdecl countedAlignedFree(void* p)
{
    noteFree(p);
    real__aligned_free(p);
}
LPVOID WINAPI countedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    noteAllocation();
    return real_HeapAlloc(heap, flags, size);
}
LPVOID WINAPI countedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T size)
{
    noteAllocation();
    return real_HeapReAlloc(heap, flags, p, size);
}
BOOL WINAPI countedHeapFree(HANDLE heap, DWORD flags, LPVOID p)
{
    noteFree(p);
    return real_HeapFree(heap, flags, p);
}
HGLOBAL WINAPI countedGlobalAlloc(UINT flags, SIZE_T size)
{
    noteAllocation();
    return real_GlobalAlloc(flags, size);
}
HGLOBAL WINAPI countedGlobalFree(HGLOBAL p)
{
    noteFree(p);
    return real_GlobalFree(p);
}
HLOCAL WINAPI countedLocalAlloc(UINT flags, SIZE_T size)
{
    noteAllocation();
    return real_LocalAlloc(flags, size);
}
HLOCAL WINAPI countedLocalFree(HLOCAL p)
{
    noteFree(p);
    return real_LocalFree(p);
}
LPVOID WINAPI countedCoTaskMemAlloc(SIZE_T size)
{
    noteAllocation();
    return real_CoTaskMemAlloc(size);
}
void WINAPI countedCoTaskMemFree(LPVOID p)
{
    noteFree(p);
    real_CoTaskMemFree(p);
}
void WINAPI countedEnterCriticalSection(LPCRITICAL_SECTION section)
{
    noteLock(section);
    real_EnterCriticalSection(section);
}
BOOL WINAPI countedTryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    noteLock(section);
    return real_TryEnterCriticalSection(section);
}
void WINAPI countedAcquireSRWLockExclusive(PSRWLOCK lock)
{
    noteLock(lock);
    real_AcquireSRWLockExclusive(lock);
}
void WINAPI countedAcquireSRWLockShared(PSRWLOCK lock)
{
    noteLock(lock);
    real_AcquireSRWLockShared(lock);
}
BOOLEAN WINAPI countedTryAcquireSRWLockExclusive(PSRWLOCK lock)
{
    noteLock(lock);
    return real_TryAcquireSRWLockExclusive(lock);
}
BOOLEAN WINAPI countedTryAcquireSRWLockShared(PSRWLOCK lock)
{
    noteLock(lock);
    return real_TryAcquireSRWLockShared(lock);
}
BOOL WINAPI countedSleepConditionVariableCS(PCONDITION_VARIABLE condition,
                                            PCRITICAL_SECTION section, DWORD milliseconds)
{
    noteLock(condition);
    return real_SleepConditionVariableCS(condition, section, milliseconds);
}
BOOL WINAPI countedSleepConditionVariableSRW(PCONDITION_VARIABLE condition, PSRWLOCK lock,
                                             DWORD milliseconds, ULONG flags)
{
    noteLock(condition);
    return real_SleepConditionVariableSRW(condition, lock, milliseconds, flags);
}
DWORD WINAPI countedWaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    noteLock(handle);
    return real_WaitForSingleObject(handle, milliseconds);
}
DWORD WINAPI countedWaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable)
{
    noteLock(handle);
    return real_WaitForSingleObjectEx(handle, milliseconds, alertable);
}
DWORD WINAPI countedWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all,
                                           DWORD milliseconds)
{
    noteLock(handles);
    return real_WaitForMultipleObjects(count, handles, all, milliseconds);
}
DWORD WINAPI countedWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL all,
                                             DWORD milliseconds, BOOL alertable)
{
    noteLock(handles);
    return real_WaitForMultipleObjectsEx(count, handles, all, milliseconds, alertable);
}
void WINAPI countedSleep(DWORD milliseconds)
{
    noteLock(nullptr);
    real_Sleep(milliseconds);
}
DWORD WINAPI countedSleepEx(DWORD milliseconds, BOOL alertable)
{
    noteLock(nullptr);
    return real_SleepEx(milliseconds, alertable);
}
void __cdecl countedLock(int which)
{
    noteLock(nullptr);
    real__lock(which);
}

#define CDV_HOOK(name, wrapper)                                                                    \
    {                                                                                              \
#name, reinterpret_cast < void*>(&wrapper), reinterpret_cast < void**>(&real_##name)       \
    }

const Hook kHooks[] = {
    CDV_HOOK(malloc, countedMalloc),
    CDV_HOOK(calloc, countedCalloc),
    CDV_HOOK(realloc, countedRealloc),
    CDV_HOOK(free, countedFree),
    CDV_HOOK(_aligned_malloc, countedAlignedMalloc),
    CDV_HOOK(_aligned_realloc, countedAlignedRealloc),
    CDV_HOOK(_aligned_free, countedAlignedFree),
    CDV_HOOK(HeapAlloc, countedHeapAlloc),
    CDV_HOOK(HeapReAlloc, countedHeapReAlloc),
    CDV_HOOK(HeapFree, countedHeapFree),
    CDV_HOOK(GlobalAlloc, countedGlobalAlloc),
    CDV_HOOK(GlobalFree, countedGlobalFree),
    CDV_HOOK(LocalAlloc, countedLocalAlloc),
    CDV_HOOK(LocalFree, countedLocalFree),
    CDV_HOOK(CoTaskMemAlloc, countedCoTaskMemAlloc),
    CDV_HOOK(CoTaskMemFree, countedCoTaskMemFree),
    CDV_HOOK(EnterCriticalSection, countedEnterCriticalSection),
    CDV_HOOK(TryEnterCriticalSection, countedTryEnterCriticalSection),
    CDV_HOOK(AcquireSRWLockExclusive, countedAcquireSRWLockExclusive),
    CDV_HOOK(AcquireSRWLockShared, countedAcquireSRWLockShared),
    CDV_HOOK(TryAcquireSRWLockExclusive, countedTryAcquireSRWLockExclusive),
    CDV_HOOK(TryAcquireSRWLockShared, countedTryAcquireSRWLockShared),
    CDV_HOOK(SleepConditionVariableCS, countedSleepConditionVariableCS),
    CDV_HOOK(SleepConditionVariableSRW, countedSleepConditionVariableSRW),
    CDV_HOOK(WaitForSingleObject, countedWaitForSingleObject),
    CDV_HOOK(WaitForSingleObjectEx, countedWaitForSingleObjectEx),
    CDV_HOOK(WaitForMultipleObjects, countedWaitForMultipleObjects),
    CDV_HOOK(WaitForMultipleObjectsEx, countedWaitForMultipleObjectsEx),
    CDV_HOOK(Sleep, countedSleep),
    CDV_HOOK(SleepEx, countedSleepEx),
    CDV_HOOK(_lock, countedLock),
};

const Hook* hookNamed(const char* name)
{
    for (const Hook& hook : kHooks)
        if (std::strcmp(hook.name, name) == 0)
            return &hook;
    return nullptr;
}

// Points every import of the module that the shim counts to its wrapper; returns how many of
// its imports now go through the shim.
int rewriteImports(HMODULE module)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return 0;
    int hooked = 0;
    for (auto* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library)
    {
        if (library->OriginalFirstThunk == 0)
            continue; // no names to go by
        const auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const Hook* hook = hookNamed(reinterpret_cast<const char*>(byName->Name));
            if (hook == nullptr)
                continue;
            void* current = reinterpret_cast<void*>(slots->u1.Function);
            if (current != hook->wrapper)
            {
                if (*hook->real == nullptr)
                    *hook->real = current;
                else if (*hook->real != current)
                {
                    mismatched = true;
                    continue;
                }
                DWORD protection = 0;
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                               &protection);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook->wrapper);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection,
                               &protection);
            }
            ++hooked;
        }
    }
    return hooked;
}

bool importsThroughShim(HMODULE module, const char* name)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const Hook* hook = hookNamed(name);
    if (imports.VirtualAddress == 0 || hook == nullptr)
        return false;
    for (auto* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library)
    {
        if (library->OriginalFirstThunk == 0)
            continue;
        const auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        const auto* slots = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
            if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal) &&
                std::strcmp(
                    reinterpret_cast<const char*>(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
                                                      base + names->u1.AddressOfData)
                                                      ->Name),
                    name) == 0)
                return reinterpret_cast<void*>(slots->u1.Function) == hook->wrapper;
    }
    return false;
}

// The modules the shim watches: the test program, and every plug-in module loaded (a VST3's
// file name ends in .vst3).
template <typename Visit> void forEachWatchedModule(Visit&& visit)
{
    visit(GetModuleHandleW(nullptr));
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes))
        return;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i)
    {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(modules[i], path, MAX_PATH);
        if (length > 5 && _wcsicmp(path + length - 5, L".vst3") == 0)
            visit(modules[i]);
    }
}

// Before main, so that the test program's own calls are counted from the start.
__attribute__((constructor(101))) void watchTheProgram()
{
    rewriteImports(GetModuleHandleW(nullptr));
}
} // namespace

namespace cdvtest::rt
{
ArmedScope::ArmedScope()
{
    allocations = frees = locks = 0;
    for (auto& l : recordedLocks)
        l = nullptr;
    armedThread.store(GetCurrentThreadId());
}

ArmedScope::~ArmedScope()
{
    armedThread.store(0);
}

Counts ArmedScope::counts() const
{
    return {allocations, frees, locks};
}

const void* ArmedScope::lockAddress(int index) const
{
    return index >= 0 && index < kMaxRecordedLocks ? recordedLocks[index] : nullptr;
}

void watchLoadedModules()
{
    forEachWatchedModule([](HMODULE module) { rewriteImports(module); });
}

bool shimIsLive()
{
    // Every watched module's allocator and lock imports go through the shim, each to the one
    // function the shim forwards to.
    bool live = !mismatched;
    forEachWatchedModule(
        [&live](HMODULE module)
        {
            live = live && importsThroughShim(module, "malloc") &&
                   importsThroughShim(module, "EnterCriticalSection");
        });
    return live;
}
} // namespace cdvtest::rt
