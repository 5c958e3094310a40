#include "Vst3ConnectionPoint.h"

namespace cdv::vst3
{

using namespace Steinberg;
using namespace Steinberg::Vst;

DEF_CLASS_IID(IInnerConnection)

namespace
{
// The peer as the inner object is to see it: another proxy's inner connection point, or the
// host's own object (a host's connection proxy, which forwards messages) as it is.
IConnectionPoint* innerPeer(IConnectionPoint* other)
{
    if (other == nullptr)
        return nullptr;
    IInnerConnection* peer = nullptr;
    if (other->queryInterface(IInnerConnection::iid, (void**)&peer) != kResultOk || peer == nullptr)
        return other;
    IConnectionPoint* inner = peer->innerConnection();
    peer->release();
    return inner;
}
} // namespace

ConnectionPoint::ConnectionPoint(FUnknown& outerIn, IConnectionPoint* innerIn)
    : outer(outerIn), inner(innerIn)
{
}

ConnectionPoint::~ConnectionPoint()
{
    inner->release();
}

void* ConnectionPoint::answer(const TUID asked)
{
    if (sameInterface(asked, IConnectionPoint::iid))
        return static_cast<IConnectionPoint*>(this);
    if (sameInterface(asked, IInnerConnection::iid))
        return static_cast<IInnerConnection*>(this);
    return nullptr;
}

tresult PLUGIN_API ConnectionPoint::connect(IConnectionPoint* other)
{
    return inner->connect(innerPeer(other));
}

tresult PLUGIN_API ConnectionPoint::disconnect(IConnectionPoint* other)
{
    return inner->disconnect(innerPeer(other));
}

tresult PLUGIN_API ConnectionPoint::notify(IMessage* message)
{
    return inner->notify(message);
}

} // namespace cdv::vst3
