#pragma once

#include <QThread>

class QTcpServer;

namespace kelvra::test {

// A TCP relay on loopback in a thread of its own, standing between the program and the test server, so that a
// test can cut every connection in the middle of a run (the server "goes away") while the run blocks in the driver.
// With a delay, every chunk of bytes waits that long in each direction before it is passed on, as over a slow
// link: a delay of 10 ms gives a round trip of 20 ms.
class LoopbackProxy
{
public:
    explicit LoopbackProxy(quint16 targetPort, int delayMilliseconds = 0);
    ~LoopbackProxy();
    quint16 port() const { return m_port; }
    // Closes every relayed connection at once; new connections are relayed again.
    void cut();

private:
    QThread m_thread;
    class Relay* m_relay = nullptr;
    quint16 m_port = 0;
};

} // namespace kelvra::test
