#include "cli/ModelLink.h"

#include "link/ControllerMessages.h"
#include "link/ReplyEvent.h"

#include <QCoreApplication>

namespace velmora::cli {

ModelLink::ModelLink(link::LinkContext& link, const machine::ReplyBytes& connectReply)
    : link_(link), previous_(link.Target()), port_(link, store_), defines_(port_.ReadDefineSet()),
      model_(port_, [this] {
          machine::Resolutions resolutions{};
          for (std::size_t axis = 0; defines_ && axis < resolutions.size(); ++axis) {
              resolutions[axis] = {(*defines_)[axis].uiLinearResolution,
                                   (*defines_)[axis].uiRotaryResolution};
          }
          return resolutions;
      }) {
    model_.State().TakeConnection(connectReply);
    link_.SetTarget(this);
}

ModelLink::~ModelLink() {
    link_.SetTarget(previous_);
}

bool ModelLink::Exchange(const std::function<bool(machine::CommandPort&)>& send) {
    const bool sent = send(port_);
    // A handler may ask for more (a status asks for the volume data): deliver until none came.
    long long before = -1;
    while (before != delivered_) {
        before = delivered_;
        QCoreApplication::sendPostedEvents(this);
    }
    return sent;
}

bool ModelLink::event(QEvent* e) {
    const link::ReplyEvent* message = link::ReceiveControllerMessage(e);
    if (message == nullptr) {
        return QObject::event(e);
    }
    ++delivered_;
    // A new connection is the session's to make: the model would send its set-up.
    if (message->Message() != link::WM_CTRL_CONNECTED) {
        model_.HandleReply(*message);
    }
    return true;
}

} // namespace velmora::cli
