#pragma once

#include "Vst3Interfaces.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <pluginterfaces/vst/ivstmessage.h>
#pragma GCC diagnostic pop

namespace cdv::vst3
{

// Asked of a peer connection point: a proxy of this module answers with the framework's
// connection point it stands for. Valid while the peer lives; no reference is added.
class IInnerConnection : public Steinberg::FUnknown
{
public:
    virtual Steinberg::Vst::IConnectionPoint* PLUGIN_API innerConnection() = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID(IInnerConnection, 0xAF3BB9D2, 0xD4D202A5, 0x23F0BA33, 0x562E24A8)

// The connection point of a proxy. The host connects the component's connection point to the
// controller's, and the framework's objects find each other through the peer they are given
// (by interfaces of their own that the proxies do not hand out), so this one gives its inner
// object the inner peer when the peer is another proxy's. Queries and references are the
// outer object's: this is a part of that object, not an object of its own.
class ConnectionPoint final : public Steinberg::Vst::IConnectionPoint, public IInnerConnection
{
public:
    // inner is the framework's connection point, whose reference the part takes over.
    ConnectionPoint(Steinberg::FUnknown& outer, Steinberg::Vst::IConnectionPoint* inner);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    // What the outer object answers through this part: IConnectionPoint and IInnerConnection.
    void* answer(const Steinberg::TUID asked);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID asked, void** obj) override
    {
        return outer.queryInterface(asked, obj);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return outer.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return outer.release(); }

    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    Steinberg::Vst::IConnectionPoint* PLUGIN_API innerConnection() override { return inner; }

private:
    Steinberg::FUnknown& outer;
    Steinberg::Vst::IConnectionPoint* const inner;
};

} // namespace cdv::vst3
