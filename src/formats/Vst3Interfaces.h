#pragma once

// The VST3 interfaces the adapter speaks, from the SDK bundled with the framework, and the one
// implementation of FUnknown that every object the adapter hands out shares. The interfaces'
// identifiers are defined once, by the framework's VST3 wrapper in the same module.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wconversion"
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vstspeaker.h>
#pragma GCC diagnostic pop

#include <type_traits>

namespace cdv::vst3
{

inline bool sameInterface(const Steinberg::TUID asked, const Steinberg::FUID& known)
{
    return Steinberg::FUnknownPrivate::iidEqual(asked, known.toTUID());
}

// The interface of object asked for, or nullptr; the caller holds the reference it adds.
template <typename Interface> Interface* queryOf(Steinberg::FUnknown* object)
{
    void* found = nullptr;
    if (object->queryInterface(Interface::iid, &found) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

// The interface an interface derives from, where that is not FUnknown itself: a query for it
// is answered with the first listed interface that derives from it.
template <typename Interface> struct BaseInterface
{
    using type = Steinberg::FUnknown;
};
template <> struct BaseInterface<Steinberg::Vst::IComponent>
{
    using type = Steinberg::IPluginBase;
};
template <> struct BaseInterface<Steinberg::Vst::IEditController>
{
    using type = Steinberg::IPluginBase;
};
template <> struct BaseInterface<Steinberg::IPluginFactory2>
{
    using type = Steinberg::IPluginFactory;
};
template <> struct BaseInterface<Steinberg::IPluginFactory3>
{
    using type = Steinberg::IPluginFactory2;
};

// Whether Interface answers a query for asked: its own identifier or one of its bases'.
template <typename Interface> bool answers(const Steinberg::TUID asked)
{
    if (sameInterface(asked, Interface::iid))
        return true;
    if constexpr (std::is_same_v<Interface, Steinberg::FUnknown>)
        return false;
    else
    {
        using Base = typename BaseInterface<Interface>::type;
        static_assert(std::is_base_of_v<Base, Interface>);
        return answers<Base>(asked);
    }
}

// The interface of self that answers asked, or nullptr: the first listed that does. FUnknown
// is always the first listed, so every interface of an object gives the same FUnknown.
template <typename Self, typename First, typename... Rest>
void* findInterface(Self* self, const Steinberg::TUID asked)
{
    if (answers<First>(asked))
        return static_cast<First*>(self);
    if constexpr (sizeof...(Rest) > 0)
        return findInterface<Self, Rest...>(self, asked);
    else
        return nullptr;
}

// An object the adapter hands out, implementing the listed interfaces: it answers a query for
// exactly those (and their bases), plus whatever otherInterface adds, and counts its
// references as one object; the last release deletes it.
template <typename... Interfaces> class Shared : public Interfaces...
{
public:
    Shared() = default;
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID asked, void** obj) override
    {
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;
        *obj = findInterface<Shared, Interfaces...>(this, asked);
        if (*obj == nullptr)
            *obj = otherInterface(asked);
        if (*obj == nullptr)
            return Steinberg::kNoInterface;
        addRef();
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override
    {
        return (Steinberg::uint32)Steinberg::FUnknownPrivate::atomicAdd(refs, 1);
    }
    Steinberg::uint32 PLUGIN_API release() override
    {
        const Steinberg::int32 left = Steinberg::FUnknownPrivate::atomicAdd(refs, -1);
        if (left == 0)
            delete this;
        return (Steinberg::uint32)left;
    }

protected:
    virtual ~Shared() = default;
    // An interface the object hands out through a part of its own (Vst3ConnectionPoint.h).
    virtual void* otherInterface(const Steinberg::TUID) { return nullptr; }

private:
    Steinberg::int32 refs = 1; // the creator's
};

// An object that lives on the stack of the call that hands it out: it answers queries as
// Shared does and counts no references.
template <typename... Interfaces> class Scoped : public Interfaces...
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID asked, void** obj) override
    {
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;
        *obj = findInterface<Scoped, Interfaces...>(this, asked);
        return *obj != nullptr ? Steinberg::kResultOk : Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

} // namespace cdv::vst3
