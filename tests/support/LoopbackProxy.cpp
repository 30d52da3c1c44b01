/*
 * Puts a TCP relay between a test and a server, with an optional delay in each direction.
 * LoopbackProxy owns a thread and a Relay that lives in it. The constructor, cut() and the
 * destructor each hand their work to that thread through a blocking queued call, so the caller
 * waits and the relay's sockets, timers and server are only touched in the thread that owns them.
 * For each accepted client, the Relay opens an upstream socket to the target port and joins the
 * two with a pair of DelayedPipe objects, one per direction. Each pipe queues chunks with a due
 * time and writes them out in arrival order when a timer fires.
 */
#include "support/LoopbackProxy.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kelvra::test {

namespace {

// One direction of a relayed connection: bytes read from one socket are written to the other after the delay,
// in the order they came.
class DelayedPipe : public QObject
{
public:
    // The clock starts here, and every due time in the queue is counted in its milliseconds. The
    // timer is single-shot and precise, so each firing comes close to the due time it was armed
    // for.
    DelayedPipe(QTcpSocket* to, int delay, QObject* parent) : QObject(parent), m_to(to), m_delay(delay)
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &DelayedPipe::release);
    }

    // Every chunk gets the same delay, so due times never decrease and the queue's head is always
    // the earliest. A running timer is therefore already armed for the head, and it is only
    // started when idle. Example with a 10 ms delay: chunks at 0 and 4 ms are due at 10 and 14;
    // the timer fires at 10, writes the first chunk, and release() rearms it for 4 ms.
    void push(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        if (m_delay <= 0) {
            write(bytes);
            return;
        }
        m_queue.enqueue({m_clock.elapsed() + m_delay, bytes});
        if (!m_timer.isActive())
            m_timer.start(m_delay);
    }

private:
    // Bytes are dropped when the target socket has been deleted (the QPointer is then null) or is
    // no longer connected.
    void write(const QByteArray& bytes)
    {
        if (m_to && m_to->state() == QAbstractSocket::ConnectedState)
            m_to->write(bytes);
    }

    // Writes every chunk that is already due, in order, then rearms the timer for the time left
    // until the next head. A late firing gives a negative gap, which is clamped to 0.
    void release()
    {
        const qint64 now = m_clock.elapsed();
        while (!m_queue.isEmpty() && m_queue.head().first <= now)
            write(m_queue.dequeue().second);
        if (!m_queue.isEmpty())
            m_timer.start(int(std::max<qint64>(0, m_queue.head().first - now)));
    }

    QPointer<QTcpSocket> m_to;
    int m_delay;
    QElapsedTimer m_clock;
    QTimer m_timer;
    // Each entry pairs a due time, in milliseconds on m_clock, with the bytes to write.
    QQueue<QPair<qint64, QByteArray>> m_queue;
};

} // namespace

class Relay : public QObject
{
public:
    Relay(quint16 target, int delay) : m_target(target), m_delay(delay) {}

    // Port 0 lets the system choose a free loopback port, and serverPort() returns the one it
    // chose. The server is created in the relay's thread, so its connection handler also runs
    // there.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::newConnection, this, [this]() {
            // Takes every pending connection in the loop, not just one per signal.
            while (QTcpSocket* client = m_server->nextPendingConnection()) {
                auto* upstream = new QTcpSocket(this);
                // The accepted socket and the upstream socket are both made children of the relay,
                // so deleting the relay deletes them.
                client->setParent(this);
                // Small writes go out at once, as the driver's own do.
                client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // Each pipe is a child of the socket it writes into, so deleting that socket also
                // deletes its pipe.
                auto* toServer = new DelayedPipe(upstream, m_delay, upstream);
                auto* toClient = new DelayedPipe(client, m_delay, client);
                m_pairs.append(qMakePair(client, upstream));
                // Bytes the client sends before the upstream has connected stay in the client's
                // buffer; the connected handler below pushes them on.
                connect(client, &QTcpSocket::readyRead, upstream, [client, upstream, toServer]() {
                    if (upstream->state() == QAbstractSocket::ConnectedState)
                        toServer->push(client->readAll());
                });
                connect(upstream, &QTcpSocket::connected, client, [client, upstream, toServer]() {
                    upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                    toServer->push(client->readAll());
                });
                connect(upstream, &QTcpSocket::readyRead, client,
                        [client, upstream, toClient]() { toClient->push(upstream->readAll()); });
                // A disconnection on either side closes the other side, so the far end sees the
                // link end.
                connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
                connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                upstream->connectToHost(QHostAddress::LocalHost, m_target);
            }
        });
        return m_server->serverPort();
    }

    // Aborts both sockets of every pair and deletes them later in this thread. The server keeps
    // listening, so connections made after the cut are relayed again.
    void cut()
    {
        for (const auto& [client, upstream] : std::as_const(m_pairs)) {
            client->abort();
            upstream->abort();
            client->deleteLater();
            upstream->deleteLater();
        }
        m_pairs.clear();
    }

private:
    quint16 m_target;
    int m_delay;
    QTcpServer* m_server = nullptr;
    QList<QPair<QTcpSocket*, QTcpSocket*>> m_pairs;
};

LoopbackProxy::LoopbackProxy(quint16 targetPort, int delayMilliseconds)
{
    // The relay is created without a parent so that it can be moved to the thread before the
    // thread starts.
    m_relay = new Relay(targetPort, delayMilliseconds);
    m_relay->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until listen() has run in the relay's thread, so port() is valid as soon as the
    // constructor returns.
    QMetaObject::invokeMethod(m_relay, [this]() { m_port = m_relay->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackProxy::~LoopbackProxy()
{
    // Deletes the relay in its own thread, because its sockets and timers belong there. Only then
    // is the thread stopped and waited for.
    QMetaObject::invokeMethod(m_relay, [this]() { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void LoopbackProxy::cut()
{
    QMetaObject::invokeMethod(m_relay, [this]() { m_relay->cut(); }, Qt::BlockingQueuedConnection);
}

} // namespace kelvra::test
