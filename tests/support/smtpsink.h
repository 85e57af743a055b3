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

#include <csignal>
#include <utility>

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

    // msmtp as the workstation's sendmail-compatible program, handing the messages to this sink
    // with the account (AUTH LOGIN, no TLS: the sink is on this machine). The password is read by
    // passwordeval from a file in folder beside the configuration, both readable by their owner
    // only. Empty when the files could not be written.
    QString msmtpCommand(const QString &folder, const QString &user, const QString &password) const
    {
        const QDir d(folder);
        const QString senha = d.filePath(QStringLiteral("smtp.password"));
        const QString rc = d.filePath(QStringLiteral("msmtprc"));
        for (const auto &[arquivo, texto] :
             {std::pair{senha, password},
              std::pair{rc, QStringLiteral("account default\nhost 127.0.0.1\nport %1\ntls off\nauth login\n"
                                           "user %2\npasswordeval cat %3\nfrom %2\n")
                                .arg(m_port)
                                .arg(user, senha)}}) {
            QFile f(arquivo);
            if (!f.open(QIODevice::WriteOnly) ||
                !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                f.write(texto.toUtf8()) < 0)
                return QString();
        }
        return QStringLiteral("/usr/bin/msmtp -C %1 -t -i").arg(rc);
    }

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
