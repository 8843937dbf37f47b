#include "dialogscript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

DialogScript::DialogScript() {
    m_poll.setInterval(5);
    connect(&m_poll, &QTimer::timeout, this, &DialogScript::poll);
    m_poll.start();
}

DialogScript::~DialogScript() {
    m_poll.stop();
}

DialogScript& DialogScript::on(const QString& name, std::function<void(QDialog&)> act) {
    m_steps.push_back({name, std::move(act)});
    return *this;
}

DialogScript& DialogScript::click(const QString& name, const QString& button) {
    return on(name, [button](QDialog& d) {
        auto* b = d.findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        ASSERT_TRUE(b->isEnabled()) << button.toStdString();
        b->click();
    });
}

void DialogScript::poll() {
    auto* active = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!active) return;
    if (m_pending) return;
    if (m_steps.empty() || active->objectName() != m_steps.front().name) {
        // A window nobody expected, or a script stuck: close it rather than hang the test.
        if (++m_idle > 2000) {
            ADD_FAILURE() << "stuck at window " << active->objectName().toStdString()
                          << (m_steps.empty()
                                  ? std::string()
                                  : ", waiting for " + m_steps.front().name.toStdString());
            active->reject();
            m_idle = 0;
        }
        return;
    }
    m_idle = 0;
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    // From the queue, not from this tick: the step may open a window and wait in it, and the
    // script goes on inside that wait.
    m_pending = true;
    QTimer::singleShot(0, this,
                       [this, target = QPointer<QDialog>(active), act = std::move(step.act)] {
                           m_pending = false;
                           if (target) act(*target);
                       });
}
