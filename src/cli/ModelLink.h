#pragma once

// The desktop program's controller model over a command's link. Some replies the controller
// does not hand back to the request but publishes: the link posts them to its target as
// controller messages (thermometers, index counts, volume data, lead calibration). While a
// ModelLink exists it is the link's target, and each such reply goes to the model, which checks
// and decodes it and keeps the controller state as it does for the desktop program. The
// previous target is restored when it ends.

#include "config/ParameterStore.h"
#include "link/LinkContext.h"
#include "machine/ControllerState.h"
#include "machine/LinkCommandPort.h"
#include "machine/model/ControllerModel.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace velmora::cli {

// The reply to the connect request that opened the link; its protocol level tells how the
// controller lays out volume data. Asked only once the link is connected.
using ConnectReplySource = std::function<machine::ReplyBytes()>;

class ModelLink final : public QObject {
public:
    // Joins the connection as it is: nothing is sent. Reads the define set for the axes'
    // resolutions (Ready() tells whether it was read).
    ModelLink(link::LinkContext& link, const machine::ReplyBytes& connectReply);
    ~ModelLink() override;
    ModelLink(const ModelLink&) = delete;
    ModelLink& operator=(const ModelLink&) = delete;

    bool Ready() const { return defines_.has_value(); }
    machine::ControllerModel& Model() { return model_; }
    machine::LinkCommandPort& Port() { return port_; }

    // Sends a request through the port, then hands the model every controller message posted
    // meanwhile and those the requests of its handlers brought. False when the request failed.
    bool Exchange(const std::function<bool(machine::CommandPort&)>& send);

protected:
    bool event(QEvent* e) override;

private:
    link::LinkContext& link_;
    QPointer<QObject> previous_;
    config::ParameterStore store_;
    machine::LinkCommandPort port_;
    std::optional<config::AxisDefineSet> defines_;
    machine::ControllerModel model_;
    long long delivered_ = 0;
};

} // namespace velmora::cli
