/*
 * Sends user messages to a replaceable sink, or to the system when none is set.
 */
#include <utility>

#include "platform/platform.h"
#include "system.h"

namespace platform {
namespace {

MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

}  // namespace

void ShowMessage(const char* text) {
    if (const auto& sink = Sink()) {
        sink(text);
        return;
    }
    detail::ShowSystemMessage(text);
}

// The previous sink is returned so the caller can restore it.
MessageSink SetMessageSink(MessageSink sink) { return std::exchange(Sink(), std::move(sink)); }

}  // namespace platform
