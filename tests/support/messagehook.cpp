/*
 * Swaps the message box hook for window tests. MessageRecorder records each box and answers from
 * its queue, and puts the previous hook back when it is destroyed; installUnexpectedMessageHook
 * sets a hook that fails on any box.
 */
#include "support/messagehook.h"

#include "platform/text.h"

#include <gtest/gtest.h>

MessageRecorder::MessageRecorder(std::deque<int> queued) : answers(std::move(queued)) {
    // The hook captures this, so it must not outlive the recorder; the destructor restores
    // m_previous.
    m_previous = setMessageHook([this](const MessageRecord& m) {
        messages.push_back(m);
        if (answers.empty()) return int(IDOK);
        const int a = answers.front();
        answers.pop_front();
        return a;
    });
}

MessageRecorder::~MessageRecorder() {
    setMessageHook(m_previous);
}

std::vector<std::string> MessageRecorder::texts() const {
    std::vector<std::string> out;
    for (const MessageRecord& m : messages)
        out.push_back(cp1251ToUtf8(m.text));
    return out;
}

void installUnexpectedMessageHook() {
    setMessageHook([](const MessageRecord& m) {
        ADD_FAILURE() << "unexpected message box: " << cp1251ToUtf8(m.caption) << ": "
                      << cp1251ToUtf8(m.text);
        return int(IDCANCEL);
    });
}
