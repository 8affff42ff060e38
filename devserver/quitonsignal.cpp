/*
 * Carries a termination signal from the handler, where hardly any call is allowed, to the event
 * loop. The handler writes a byte to one end of a socket pair, the notifier on the other end wakes
 * the loop, and onSignal() quits there. The descriptors are global because a signal handler
 * receives no object.
 */
#include "devserver/quitonsignal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace tolvane::devserver {

namespace {

int signalFds[2] = {-1, -1};

void writeSignalByte(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe just means a quit is already pending.
    [[maybe_unused]] const ssize_t written = ::write(signalFds[0], &byte, 1);
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = &writeSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0)
        return;
    m_notifier = new QSocketNotifier(signalFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::onSignal);
}

QuitOnSignal::~QuitOnSignal()
{
    // The handlers go first, so a late signal cannot write to a closed descriptor; the notifier
    // goes before the socket it watches.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    for (int &fd : signalFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitOnSignal::onSignal()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(signalFds[1], &byte, 1);
    QCoreApplication::quit();
}

} // namespace tolvane::devserver
