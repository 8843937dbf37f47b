// Drives nested modal windows the way a user does: each step waits until a dialog of the given
// object name is the active modal window, then acts on it. Steps run from the event queue, so a
// step that opens another modal window leaves the script running inside it.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class DialogScript : public QObject {
  public:
    DialogScript();
    ~DialogScript() override;

    // Adds a step: when the dialog named `name` is the active modal window, act on it.
    DialogScript& on(const QString& name, std::function<void(QDialog&)> act);
    // Shortcut: click the child button `button` of the dialog.
    DialogScript& click(const QString& name, const QString& button);
    bool done() const { return m_steps.empty(); }

  private:
    void poll();
    struct Step {
        QString name;
        std::function<void(QDialog&)> act;
    };
    std::deque<Step> m_steps;
    QTimer m_poll;
    int m_idle = 0;
    bool m_pending = false; // a step is queued and has not started
};
