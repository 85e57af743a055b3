#pragma once
// A real SMTP server on loopback for tests: tests/support/smtp_sink.py (aiosmtpd, a Debian package
// that scripts/bootstrap installs), started on a free port and stopped by its process id when the
// object goes. It accepts AUTH LOGIN for one user, refuses recipients named "recusado...", and
// with a certificate offers STARTTLS and takes the login only after it. Each message it accepts
// comes back from messages() as decoded by Python's e-mail package (see the script for the keys).
#include "support/childprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace sup::test {

class SmtpSink
{
public:
    struct Options
    {
        QString user;
        QString password;
        QString certFile; // with keyFile: STARTTLS offered
        QString keyFile;
    };

    explicit SmtpSink(const Options &o)
    {
        QStringList args{QStringLiteral(SUP_TEST_SOURCE_DIR "/tests/support/smtp_sink.py"),
                         QStringLiteral("--dir"),
                         m_dir.path(),
                         QStringLiteral("--user"),
                         o.user,
                         QStringLiteral("--password"),
                         o.password};
        if (!o.certFile.isEmpty())
            args << QStringLiteral("--cert") << o.certFile << QStringLiteral("--key") << o.keyFile;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted(10000)) {
            m_why = QStringLiteral("the SMTP sink did not start: ") + m_process.errorString();
            return;
        }
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(200);
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("PORT ")) {
            m_why = QStringLiteral("the SMTP sink did not listen (is python3-aiosmtpd installed?)");
            return;
        }
        m_port = line.mid(5).toInt();
    }

    ~SmtpSink() { stopChild(m_process, 15000); }

    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    bool ok() const { return m_port > 0; }
    QString why() const { return m_why; }
    int port() const { return m_port; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // The accepted messages in the order they came.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        const QDir d(m_dir.path());
        for (const QString &name : d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile f(d.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(f.readAll()).object();
        }
        return out;
    }

    // The raw message as received, by its position in messages().
    QByteArray raw(int index) const
    {
        QFile f(
            QDir(m_dir.path()).filePath(QStringLiteral("%1.eml").arg(index + 1, 4, 10, QLatin1Char('0'))));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_why;
};

} // namespace sup::test
