// Acting on a modal dialog once it is up: shop dialogs run requests while they are being made,
// so a test waits for the dialog itself rather than for the next turn of the event loop.
#pragma once

#include "shop/Scrpsw.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>

template <typename Dialog> void onModal(std::function<void(Dialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Not from inside a request, whose wait lets timers run: the dialog acts as the user
        // would, once the window takes input again.
        if (ShopRequestRunning()) return;
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(d);
    });
    timer->start();
}

// Closes a dialog from its own event loop: a request inside the test's action lets timers run,
// so the action may come before the dialog's loop has started, where a single accept is lost.
// The close is tried again for a second (a retry after the loop ended only hides the dialog
// again), and the timer goes with the dialog.
inline void closeModal(QDialog* d, bool ok = true) {
    auto* retry = new QTimer(d);
    retry->setInterval(20);
    QObject::connect(retry, &QTimer::timeout, d, [d, ok, retry, tries = 0]() mutable {
        if (ShopRequestRunning()) return;
        d->done(ok ? QDialog::Accepted : QDialog::Rejected);
        if (++tries == 50) retry->deleteLater();
    });
    retry->start();
}
