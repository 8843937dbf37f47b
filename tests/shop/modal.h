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
// so the action may come before the dialog's loop has started, where a direct accept is lost.
inline void closeModal(QDialog* d, bool ok = true) {
    QTimer::singleShot(0, d, ok ? &QDialog::accept : &QDialog::reject);
}
