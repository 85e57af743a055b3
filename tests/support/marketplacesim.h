#pragma once
// The marketplace simulator (scripts/marketplace-sim.py) for tests: started on a free loopback
// port, answering from a JSON file, stopped by its process id. It says what it was asked:
// "pedido CODE" when a request arrives, "respondido CODE" once it is answered.
#include "support/childprocess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace sup::test {

class MarketplaceSim
{
public:
    // Answers from a copy of json that write() can change between calls.
    static MarketplaceSim fromJson(const QByteArray &json) { return MarketplaceSim(json, QString()); }
    // Answers from a file of the repository (read, never written).
    static MarketplaceSim fromFile(const QString &path) { return MarketplaceSim({}, path); }

    MarketplaceSim(MarketplaceSim &&) = delete;
    ~MarketplaceSim() { stop(); }

    void write(const QByteArray &json)
    {
        QFile f(m_file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(json);
    }
    void stop() { stopChild(m_p); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int port() const { return m_port; }

    // Waits up to ms for the simulator to print line.
    bool waitFor(const QByteArray &line, int ms)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            pull();
            if (m_lines.contains(line))
                return true;
            if (t.elapsed() > ms)
                return false;
            m_p.waitForReadyRead(50);
        }
    }
    // How often the simulator printed line so far.
    qsizetype count(const QByteArray &line)
    {
        m_p.waitForReadyRead(100);
        pull();
        return m_lines.count(line);
    }

private:
    MarketplaceSim(const QByteArray &json, const QString &file)
    {
        m_file = file.isEmpty() ? m_dir.filePath(QStringLiteral("leiloes.json")) : file;
        if (file.isEmpty())
            write(json);
        // The system's interpreter, as the other helper processes: a shim on PATH can take seconds
        // to start on a loaded machine.
        m_p.setProgram(QStringLiteral("/usr/bin/python3"));
        m_p.setArguments({QStringLiteral(SUP_TEST_SOURCE_DIR "/scripts/marketplace-sim.py"),
                          QStringLiteral("--data"), m_file});
        m_p.start();
        // Its first whole line; a loaded machine may take long to start it, and nothing here is timed.
        QElapsedTimer t;
        t.start();
        while (!m_p.canReadLine() && m_p.state() != QProcess::NotRunning && t.elapsed() < 60000)
            m_p.waitForReadyRead(1000);
        if (m_p.canReadLine()) {
            const QByteArray line = m_p.readLine().trimmed();
            if (line.startsWith("port "))
                m_port = line.mid(5).toInt();
        }
    }
    void pull()
    {
        while (m_p.canReadLine())
            m_lines << m_p.readLine().trimmed();
    }

    QTemporaryDir m_dir;
    QString m_file;
    QProcess m_p;
    int m_port = 0;
    QList<QByteArray> m_lines;
};

} // namespace sup::test
