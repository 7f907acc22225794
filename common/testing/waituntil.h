#pragma once
// Lets events run until a condition holds or the time is up (tests of sockets and timers).
// The time only bounds a hang: a loaded machine may take many seconds for what a quiet one
// does at once, so it is never what a test's result turns on.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// The bound a wait gives a hang, in ms: far beyond what a loaded machine takes.
constexpr int kHangBoundMs = 60000;

template <class Pred>
bool waitUntil(Pred pred, int ms = kHangBoundMs) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
